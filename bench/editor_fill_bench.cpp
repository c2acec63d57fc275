// Filling the rule editor's definition list with 1 000 and 10 000 definitions on the embedded
// engine, against reading the same rows through the SQLite C API with the statement kept
// prepared. Prints the median time of each, their ratio, and how the fill grows from 1 000 to
// 10 000 definitions (linear growth: about 10).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "kiv/data/modSubroutines.h"
#include "kiv/editor/EditorForm.h"
#include "kiv/editor/GridView.h"
#include "kiv/editor/ctlEditKIV.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/XtenderEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

// Column order and count matter: RawRunner copies exactly six columns by position. The table name
// carries no dbo prefix because RawRunner's plain SQLite connection does not name its main
// database dbo.
const char* const kListQuery =
    "select SEQN, ALERT_ID, CRITERIA, ENABLED, DESCRIPTION, RuleGroup from "
    "tkiv_AlertDefinitions order by RuleGroup, SEQN";

// The objects the editor's start-up checks for, as the install scripts make them.
const char* const kSchema[] = {
    "create table dbo.tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA "
    "text not null default '', ENABLED bit not null default 1, DESCRIPTION text not null default "
    "'', ALERT_TYPE text not null default 'SQL', ALERT_ID text not null default '', RuleGroup "
    "text default '')",
    "create table dbo.tkiv_AlertOutput (OWNER_SPID integer not null, KEYWORD text)",
    "create table dbo.System_Params (ParameterName text primary key collate nocase, ShortValue "
    "text)",
    "insert into dbo.System_Params values ('PEVO.KIV.Imis_Version', 'x'), "
    "('System_Control.Version', 'x'), ('PEVO.KIV.Imis_Checksum', 'x'), "
    "('System_Control.Checksum', 'x'), ('PEVO.KIV.Version', '2.02.000')",
    "create procedure dbo.pkiv_WriteSystemParams @name varchar(100), @value varchar(100) as "
    "insert or replace into System_Params values (@name, @value)",
    "create procedure dbo.pkiv_calculate_fixed_text @id varchar(100), @user varchar(100) as "
    "select 'Member ' || @id",
};

// A database with `count` definitions: every third without a description (the list then shows
// the criteria), every fifth disabled, every tenth in a web rule group.
QString makeDatabase(const QDir& dir, int count) {
    // The count is part of the file name, so the databases of both sizes can stand side by side in
    // one directory.
    const QString path = dir.filePath(QStringLiteral("editor%1.db").arg(count));
    plat::db::EmbeddedEngine::createDatabase(path);
    auto c = plat::db::ConnectionFactory::create();
    c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
    for (const char* statement : kSchema) c->execute(QString::fromUtf8(statement));
    // One transaction around all inserts; otherwise each would commit on its own and building 10
    // 000 rows would be far slower.
    c->execute(QStringLiteral("begin transaction"));
    // For example, rule 7 is enabled, has a description and an empty group, while rule 30 is
    // disabled, has no description and is in group web. The doubled quotes store the criteria with
    // single ones: select 'Alert 7' as KEYWORD.
    for (int i = 1; i <= count; ++i)
        c->execute(
            QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                           "ALERT_TYPE, ALERT_ID, RuleGroup) values ('select ''Alert %1'' as "
                           "KEYWORD, Note as DESCRIPTION from dbo.Notes where ID = {ID}', %2, "
                           "'%3', 'SQL', ' Rule %1 ', '%4')")
                .arg(i)
                .arg(i % 5 == 0 ? 0 : 1)
                .arg(i % 3 == 0 ? QString() : QStringLiteral("Description of rule %1").arg(i))
                .arg(i % 10 == 0 ? QStringLiteral("web") : QString()));
    c->execute(QStringLiteral("commit"));
    c->close();
    return path;
}

// Borrowed from main, which must set it before the first call of database(); registered benchmark
// functions have no parameter to receive it through.
QTemporaryDir* g_dir = nullptr;
std::map<int, QString> g_databases;

// Builds the database for `count` on first request and returns the same path afterwards. Callers
// ask for it before their timed loops, so building is not measured. The reference stays valid when
// other sizes are added, since std::map does not move its elements.
const QString& database(int count) {
    auto it = g_databases.find(count);
    if (it == g_databases.end())
        it = g_databases.emplace(count, makeDatabase(QDir(g_dir->path()), count)).first;
    return it->second;
}

using bench::cpuMs;

class Host : public plat::HostEventSink {
  public:
    std::map<QString, QString> values;
    // Answers by writing into args[1], which the caller sees through the reference; a name missing
    // from `values` leaves args[1] as it came.
    void controlEvent(plat::XtenderControl&, int eventId, std::vector<plat::Value>& args) override {
        if (eventId == static_cast<int>(plat::XtenderEvent::GetValue)) {
            auto it = values.find(args[0].textOrEmpty());
            if (it != values.end()) args[1] = it->second;
        }
    }
};

// A started editor; run() refills its list.
class EditorRunner {
  public:
    // The host values and the sink are set before XtenderInit so that they can be asked for during
    // start-up. The SQL host name carries the path of the database file.
    explicit EditorRunner(const QString& path) {
        modSubroutines::ResetModuleState();
        host_.values = {{"lvSession.SQLHostName", path},
                        {"lvSession.SQLDatabase", "IMIS"},
                        {"lvSession.SQLUserId", "sa"},
                        {"lvSession.UserId", "sa"}};
        editor_ = std::make_unique<kiv::ctlEditKIV>();
        editor_->setHostEventSink(&host_);
        editor_->XtenderInit();
        if (editor_->state() != kiv::ctlEditKIV::State::Ready)
            std::fprintf(stderr, "editor_fill_bench: the editor did not start\n");
    }
    ~EditorRunner() {
        // Destroyed explicitly, because members otherwise outlive the destructor body and the
        // connection would be released while the editor still existed.
        editor_.reset();
        modSubroutines::ReleaseConnection();
    }
    void run() { editor_->PopulateGrid(); }
    int rows() const { return editor_->form().grdKIVResults->rows(); }

  private:
    plat::RecordingDesktopServices desk_;
    // Declared before editor_, so it is destroyed after it; the editor was given its address.
    Host host_;
    std::unique_ptr<kiv::ctlEditKIV> editor_;
};

// The same rows read with the SQLite C API into texts, the statement kept prepared.
class RawRunner {
  public:
    explicit RawRunner(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v3(db_, kListQuery, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    ~RawRunner() {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    // A copy would finalize and close the same handles a second time.
    RawRunner(const RawRunner&) = delete;
    RawRunner& operator=(const RawRunner&) = delete;

    void run() {
        rows_.clear();
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            std::array<QString, 6> row;
            // Each value is copied at once, since SQLite's text pointer is good only until the
            // next step or reset.
            for (int c = 0; c < 6; ++c)
                row[static_cast<size_t>(c)] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                                      sqlite3_column_bytes(stmt_, c));
            rows_.push_back(std::move(row));
        }
        // Rewinds the statement for the next run and ends its read of the database.
        sqlite3_reset(stmt_);
    }
    size_t rows() const { return rows_.size(); }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::array<QString, 6>> rows_;
};

// The library may call this several times while settling the iteration count, each time with a new
// editor but the same cached database. Only the loop over `state` is timed.
void BM_EditorFill(benchmark::State& state) {
    EditorRunner r(database(static_cast<int>(state.range(0))));
    for (auto _ : state) r.run();
}
void BM_RawRead(benchmark::State& state) {
    RawRunner r(database(static_cast<int>(state.range(0))));
    for (auto _ : state) r.run();
}
BENCHMARK(BM_EditorFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

using bench::median;

// Both sides take turns, round after round, so that a change of load hits them alike.
void compare() {
    std::printf("\nMedian CPU time of one list fill (this thread), interleaved rounds\n");
    std::printf("%12s %12s %12s %12s\n", "definitions", "editor ms", "raw ms", "editor/raw");
    std::map<int, double> editorMs;
    for (int count : {1000, 10000}) {
        EditorRunner editor(database(count));
        RawRunner raw(database(count));
        std::vector<double> e, r;
        // Odd counts give the median a true middle value: index 10 of 21 or 50 of 101 after
        // sorting.
        const int rounds = count >= 10000 ? 21 : 101;
        for (int i = 0; i < rounds; ++i) {
            double t = cpuMs();
            editor.run();
            e.push_back(cpuMs() - t);
            t = cpuMs();
            raw.run();
            r.push_back(cpuMs() - t);
        }
        // The list is expected to hold one row more than there are definitions, 1001 for 1000.
        // Checked after all rounds, this also shows that refills replace rows instead of adding to
        // them. A mismatch is only reported; the figures are still printed.
        if (editor.rows() != count + 1 || raw.rows() != static_cast<size_t>(count))
            std::fprintf(stderr, "editor_fill_bench: %d rows in the list, %zu read\n",
                         editor.rows(), raw.rows());
        // The printed ratio divides these two medians; it is not a median of per-round ratios.
        const double em = median(e), rm = median(r);
        editorMs[count] = em;
        std::printf("%12d %12.3f %12.3f %12.2f\n", count, em, rm, em / rm);
    }
    // Medians of 2 ms and 20 ms, for instance, would print 10.0x.
    std::printf("growth of the fill from 1000 to 10000 definitions: %.1fx (linear: 10)\n",
                editorMs[10000] / editorMs[1000]);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs whatever benchmark filter was given, and reuses databases already built.
    compare();
    return 0;
}
