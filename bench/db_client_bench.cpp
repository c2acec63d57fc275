// Small selects by key through the database client (embedded engine) against the floor: the same
// statements through the SQLite C API on the same file, each prepared once and kept, as the
// engine keeps them. Both sides read every value as text and every column name. They take turns
// in rounds, and the figure is the median of the per-round ratios of processor time.
//
// Prints, per round size, the client's and the floor's time per select, the ratio, and for
// context the ratio to SQLite preparing each statement afresh; ends with one line per run in
// the form `selects=N client_ratio=R reprepared_ratio=P`.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/db/ClientConnection.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

constexpr int kKeys = 100;
constexpr int kRounds = 41;

const char* const kQuery =
    "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions where SEQN = ";

using bench::cpuMs;

using bench::median;

QString makeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    plat::db::EmbeddedEngine::createDatabase(path);
    plat::db::ClientConnection c;
    c.open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
    c.execute(QStringLiteral(
        "create table tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA "
        "text, ENABLED integer, DESCRIPTION text, ALERT_TYPE text, ALERT_ID text, RuleGroup "
        "text)"));
    c.execute(QStringLiteral("begin transaction"));
    for (int i = 0; i < kKeys; ++i)
        c.execute(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, "
                                 "DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup) values ('select "
                                 "%1 from dbo.Members where ID = {id}', 1, 'rule %1', 'SQL', "
                                 "'r%1', '')")
                      .arg(i));
    c.execute(QStringLiteral("commit"));
    return path;
}

class ClientSide {
  public:
    explicit ClientSide(const QString& path) {
        c_.open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
        for (int i = 0; i < kKeys; ++i)
            texts_.push_back(QString::fromLatin1(kQuery) + QString::number(i + 1));
    }
    void run(int selects) {
        for (int i = 0; i < selects; ++i) {
            plat::db::RowSet rs = c_.execute(texts_[static_cast<size_t>(i % kKeys)]);
            for (; !rs.eof(); rs.moveNext())
                for (int f = 0; f < rs.fieldCount(); ++f) {
                    benchmark::DoNotOptimize(rs.value(f).textOrEmpty());
                    benchmark::DoNotOptimize(rs.fieldName(f));
                }
        }
    }

  private:
    plat::db::ClientConnection c_;
    std::vector<QString> texts_;
};

// The floor: SQLite with each text's statement prepared once (`kept`), or afresh at each run.
class SqliteSide {
  public:
    SqliteSide(const QString& path, bool kept) : kept_(kept) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
        for (int i = 0; i < kKeys; ++i) {
            texts_.push_back(kQuery + std::to_string(i + 1));
            sqlite3_stmt* st = nullptr;
            if (kept_)
                sqlite3_prepare_v3(db_, texts_.back().c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                                   nullptr);
            statements_.push_back(st);
        }
    }
    ~SqliteSide() {
        for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }
    void run(int selects) {
        for (int i = 0; i < selects; ++i) {
            const auto k = static_cast<size_t>(i % kKeys);
            sqlite3_stmt* st = statements_[k];
            if (!kept_) sqlite3_prepare_v2(db_, texts_[k].c_str(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int n = sqlite3_column_count(st);
                for (int c = 0; c < n; ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_name(st, c));
                }
            }
            if (kept_)
                sqlite3_reset(st);
            else
                sqlite3_finalize(st);
        }
    }

  private:
    sqlite3* db_ = nullptr;
    bool kept_;
    std::vector<std::string> texts_;
    std::vector<sqlite3_stmt*> statements_;
};

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString path = makeDatabase(dir);
    ClientSide client(path);
    SqliteSide floor(path, true);
    SqliteSide fresh(path, false);
    std::printf("%8s %12s %12s %12s %14s\n", "selects", "client us", "floor us", "ratio",
                "reprepared");
    std::vector<std::string> summary;
    for (int selects : {100, 1000, 10000}) {
        // One untimed pass: every text has run twice and is kept, as after a first refresh.
        client.run(2 * kKeys);
        floor.run(kKeys);
        std::vector<double> c, f, ratio, reprepared;
        for (int round = 0; round < kRounds; ++round) {
            double t = cpuMs();
            client.run(selects);
            const double cm = cpuMs() - t;
            t = cpuMs();
            floor.run(selects);
            const double fm = cpuMs() - t;
            t = cpuMs();
            fresh.run(selects);
            const double rm = cpuMs() - t;
            c.push_back(cm);
            f.push_back(fm);
            ratio.push_back(cm / fm);
            reprepared.push_back(cm / rm);
        }
        const double r = median(ratio), p = median(reprepared);
        std::printf("%8d %12.2f %12.2f %12.2f %14.2f\n", selects, median(c) * 1e3 / selects,
                    median(f) * 1e3 / selects, r, p);
        char line[128];
        std::snprintf(line, sizeof line, "selects=%d client_ratio=%.2f reprepared_ratio=%.2f",
                      selects, r, p);
        summary.emplace_back(line);
    }
    for (const std::string& line : summary) std::printf("%s\n", line.c_str());
    return 0;
}
