// 1000 small selects through the database client (embedded engine) and through the SQLite C API
// directly on the same file; prints the client's overhead as a ratio (target: at most 1.2).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>

#include "platform/db/ClientConnection.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

constexpr int kSelects = 1000;

struct Fixture {
    Fixture() : path(dir.filePath(QStringLiteral("bench.db"))) {
        plat::db::EmbeddedEngine::createDatabase(path);
        plat::db::ClientConnection c;
        c.open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
        c.execute(QStringLiteral(
            "create table tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA "
            "text, "
            "ENABLED integer, DESCRIPTION text, ALERT_TYPE text, ALERT_ID text, RuleGroup text)"));
        for (int i = 0; i < 100; ++i)
            c.execute(
                QStringLiteral(
                    "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                    "ALERT_TYPE, ALERT_ID, RuleGroup) values ('select %1', 1, 'rule %1', 'SQL', "
                    "'r%1', '')")
                    .arg(i));
    }
    QTemporaryDir dir;
    QString path;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

const char* const kQuery =
    "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions where SEQN = ";

void BM_Client(benchmark::State& state) {
    plat::db::ClientConnection c;
    c.open(QStringLiteral("Provider=MSDASQL;Data Source=") + fixture().path);
    const QString base = QString::fromLatin1(kQuery);
    for (auto _ : state) {
        for (int i = 0; i < kSelects; ++i) {
            plat::db::RowSet rs = c.execute(base + QString::number(i % 100 + 1));
            benchmark::DoNotOptimize(rs.value(1).toText());
        }
    }
}
BENCHMARK(BM_Client)->Unit(benchmark::kMillisecond);

void BM_Direct(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
    for (auto _ : state) {
        for (int i = 0; i < kSelects; ++i) {
            const std::string sql = kQuery + std::to_string(i % 100 + 1);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int col = 0; col < 4; ++col)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, col));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close_v2(db);
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's processor time per iteration (steadier than wall time on a shared machine)
// to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto client = reporter.times.find("BM_Client");
    const auto direct = reporter.times.find("BM_Direct");
    if (client != reporter.times.end() && direct != reporter.times.end() && direct->second > 0)
        std::printf(
            "client / direct ratio (processor time) for %d selects: %.3f (target: at most 1.2)\n",
            kSelects, client->second / direct->second);
    benchmark::Shutdown();
    return 0;
}
