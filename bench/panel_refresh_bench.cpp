// A forced refresh of the alert panel on the embedded engine with 20, 100 and 500 rules (each a
// small indexed query; 101 alerts in all), against running the same rule statements through the
// SQLite C API directly. Prints the time per refresh, the ratio, and the memory held after
// 1000 refreshes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "kiv/data/modSubroutines.h"
#include "kiv/panel/ctlKIV.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/XtenderEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

constexpr int kAlerts = 101;
const QString kMember = QStringLiteral("M0042");

// The objects the panel needs, as the install scripts make them, and the rules' data.
const char* const kSchema[] = {
    "create table dbo.tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA "
    "text not null default '', ENABLED bit not null default 1, DESCRIPTION text not null default "
    "'', ALERT_TYPE text not null default 'SQL', ALERT_ID text not null default '', RuleGroup "
    "text default '')",
    "create table dbo.tkiv_AlertOutput (OWNER_SPID integer not null, EVENT_TYPE text, KEY_VALUE "
    "text, RANK integer, ICON integer, KEYWORD text, DESCRIPTION text, TOOLTIP_TEXT text, "
    "TITLE_TEXT text, CLIPBOARD_TEXT text, CLIPBOARD_DESCRIPTION text, ACTION_TEXT text, "
    "ACTION_DESCRIPTION text, ACTION_TYPE text, LOG_TEXT text, PLAY_SOUND bit, AUTO_POPUP bit, "
    "AUTO_CLIPBOARD bit, AUTO_ACTION bit)",
    "create index IX_tkiv_AlertOutput_OWNER_SPID on tkiv_AlertOutput (OWNER_SPID)",
    "create table dbo.System_Params (ParameterName text primary key collate nocase, ShortValue "
    "text)",
    "insert into dbo.System_Params values ('PEVO.KIV.Imis_Version', 'x'), "
    "('System_Control.Version', 'x'), ('PEVO.KIV.Imis_Checksum', 'x'), "
    "('System_Control.Checksum', 'x'), ('PEVO.KIV.Version', '2.02.000')",
    "create procedure dbo.pkiv_WriteSystemParams @name varchar(100), @value varchar(100) as "
    "insert or replace into System_Params values (@name, @value)",
    "create procedure dbo.pkiv_calculate_fixed_text @id varchar(100), @user varchar(100) as "
    "select 'Member ' || @id",
    "create table dbo.Bench_Alert (ID text not null, RULE_NO integer not null, KEYWORD text, "
    "DESCRIPTION text, RANK integer, ICON integer)",
    "create index IX_Bench_Alert on Bench_Alert (ID, RULE_NO)",
};

QString ruleCriteria(int rule) {
    return QStringLiteral(
               "select KEYWORD, DESCRIPTION, RANK, ICON from dbo.Bench_Alert where ID = {id} "
               "and RULE_NO = %1")
        .arg(rule);
}

// A database with `rules` rules sharing 101 alerts of one member, plus other members' rows.
QString makeDatabase(const QDir& dir, int rules) {
    const QString path = dir.filePath(QStringLiteral("bench%1.db").arg(rules));
    plat::db::EmbeddedEngine::createDatabase(path);
    auto c = plat::db::ConnectionFactory::create();
    c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
    for (const char* statement : kSchema) c->execute(QString::fromUtf8(statement));
    c->execute(QStringLiteral("begin transaction"));
    for (int r = 1; r <= rules; ++r)
        c->execute(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, "
                                  "ALERT_TYPE, RuleGroup) values (%1, 1, 'SQL', '')")
                       .arg(modSubroutines::SqlText(ruleCriteria(r))));
    for (int a = 0; a < kAlerts; ++a)
        c->execute(QStringLiteral("insert into dbo.Bench_Alert values ('%1', %2, 'Alert %3', "
                                  "'Description of alert %3', %4, %5)")
                       .arg(kMember)
                       .arg(a % rules + 1)
                       .arg(a)
                       .arg(a % 7)
                       .arg(a % 679 + 1));
    for (int m = 0; m < 2000; ++m)
        c->execute(QStringLiteral("insert into dbo.Bench_Alert values ('X%1', %2, 'k', 'd', 1, 1)")
                       .arg(m)
                       .arg(m % rules + 1));
    c->execute(QStringLiteral("commit"));
    c->close();
    return path;
}

class Host : public plat::HostEventSink {
  public:
    std::map<QString, QString> values;
    void controlEvent(plat::XtenderControl&, int eventId, std::vector<plat::Value>& args) override {
        if (eventId == static_cast<int>(plat::XtenderEvent::GetValue)) {
            auto it = values.find(args[0].textOrEmpty());
            if (it != values.end()) args[1] = it->second;
        }
    }
};

struct Measure {
    double panelMs = 0;
    double engineMs = 0;
    double rawMs = 0;
};
std::map<int, Measure> g_results;
QTemporaryDir* g_dir = nullptr;
std::map<int, QString> g_databases;

const QString& database(int rules) {
    auto it = g_databases.find(rules);
    if (it == g_databases.end())
        it = g_databases.emplace(rules, makeDatabase(QDir(g_dir->path()), rules)).first;
    return it->second;
}

struct Panel {
    plat::RecordingDesktopServices desk;
    Host host;
    std::unique_ptr<kiv::ctlKIV> panel;
    explicit Panel(const QString& path) {
        modSubroutines::ResetModuleState();
        host.values = {{"lvSession.SQLHostName", path},       {"lvSession.SQLDatabase", "IMIS"},
                       {"lvSession.SQLUserId", "sa"},         {"lvSession.LevelSystem", "8"},
                       {"lvSession.UserId", "MANAGER"},       {"lvSession.CurrentId", kMember},
                       {"lvSession.MasterVersion", "10.6.15"}};
        panel = std::make_unique<kiv::ctlKIV>();
        panel->setHostEventSink(&host);
        panel->XtenderInit();
    }
    ~Panel() {
        panel.reset();
        modSubroutines::ReleaseConnection();
    }
};

// CPU time of this thread (user and system), so that other processes on a busy machine do not
// skew the comparison.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_PanelRefresh(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    Panel p(database(rules));
    if (p.panel->alertCount() != kAlerts) state.SkipWithError("unexpected alert count");
    double total = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        p.panel->RefreshAlerts(true);
        total += cpuMs() - start;
        p.desk.clear();
    }
    g_results[rules].panelMs = total / static_cast<double>(state.iterations());
}

// The same statements as a refresh runs: the clean-up of the output table, the rule list, every
// rule with its placeholder filled in, the read-back of the output table and the overview text;
// each row read column by column as text.
void BM_RawSqlite(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(database(rules).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto run = [&](const QByteArray& sql, long& rows) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                benchmark::DoNotOptimize(sqlite3_column_name(stmt, c));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
    };
    std::vector<QByteArray> statements;
    for (int r = 1; r <= rules; ++r)
        statements.push_back(ruleCriteria(r)
                                 .replace(QStringLiteral("dbo."), QString())
                                 .replace(QStringLiteral("{id}"), modSubroutines::SqlText(kMember))
                                 .toUtf8());
    double total = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        long rows = 0;
        run("select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from tkiv_AlertDefinitions where "
            "ENABLED = 1 and RuleGroup = ''",
            rows);
        run("delete from tkiv_AlertOutput where OWNER_SPID = 1", rows);
        long alerts = 0;
        for (const QByteArray& s : statements) run(s, alerts);
        if (alerts != kAlerts) state.SkipWithError("unexpected alert count");
        run("select * from tkiv_AlertOutput where OWNER_SPID = 1", rows);
        run("select 'Member ' || 'M0042'", rows);
        total += cpuMs() - start;
    }
    sqlite3_close(db);
    g_results[rules].rawMs = total / static_cast<double>(state.iterations());
}

// The refresh's statements through the database client alone, without the panel: separates the
// engine's share of the difference from the panel's.
void BM_EngineStatements(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    auto c = plat::db::ConnectionFactory::create();
    c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + database(rules));
    std::vector<QString> statements;
    for (int r = 1; r <= rules; ++r)
        statements.push_back(
            ruleCriteria(r).replace(QStringLiteral("{id}"), modSubroutines::SqlText(kMember)));
    auto read = [](plat::db::RowSet rs, long& rows) {
        if (!rs.isOpen()) return;
        for (; !rs.eof(); rs.moveNext()) {
            for (int f = 0; f < rs.fieldCount(); ++f) {
                benchmark::DoNotOptimize(rs.value(f).textOrEmpty());
                benchmark::DoNotOptimize(rs.fieldName(f));
            }
            ++rows;
        }
    };
    double total = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        long rows = 0;
        c->execute(QStringLiteral("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid"));
        read(c->execute(QStringLiteral("select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from "
                                       "dbo.tkiv_AlertDefinitions where ENABLED = 1 and "
                                       "RuleGroup = ''")),
             rows);
        long alerts = 0;
        for (const QString& s : statements) read(c->execute(s), alerts);
        if (alerts != kAlerts) state.SkipWithError("unexpected alert count");
        read(c->execute(QStringLiteral("select * from dbo.tkiv_AlertOutput where OWNER_SPID = "
                                       "@@spid")),
             rows);
        read(c->execute(QStringLiteral("if exists (select 1 from sys.objects where name = "
                                       "'pkiv_calculate_fixed_text') begin exec "
                                       "dbo.pkiv_calculate_fixed_text 'M0042', 'dbo' end")),
             rows);
        total += cpuMs() - start;
    }
    c->close();
    g_results[rules].engineMs = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PanelRefresh)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineStatements)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqlite)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Memory over 1000 forced refreshes at 100 rules: what is held after the first 100 refreshes
// must not grow over the next 900.
void memoryCheck() {
    Panel p(database(100));
    for (int i = 0; i < 100; ++i) {
        p.panel->RefreshAlerts(true);
        p.desk.clear();
    }
    const long before = residentKiB();
    for (int i = 0; i < 900; ++i) {
        p.panel->RefreshAlerts(true);
        p.desk.clear();
    }
    const long after = residentKiB();
    std::printf(
        "memory over 1000 refreshes (100 rules): %ld KiB after 100, %ld KiB after 1000, "
        "growth %ld KiB\n",
        before, after, after - before);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nCPU time per forced refresh (this thread, user and system)");
    std::printf("\n%8s %12s %12s %12s %8s %14s\n", "rules", "panel ms", "client ms", "raw ms",
                "ratio", "client/raw");
    for (const auto& [rules, m] : g_results) {
        if (m.panelMs <= 0 || m.rawMs <= 0) continue;
        std::printf("%8d %12.3f %12.3f %12.3f %8.2f %14.2f\n", rules, m.panelMs, m.engineMs,
                    m.rawMs, m.panelMs / m.rawMs, m.engineMs / m.rawMs);
    }
    memoryCheck();
    return 0;
}
