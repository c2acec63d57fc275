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
#include <algorithm>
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

QTemporaryDir* g_dir = nullptr;
std::map<int, QString> g_databases;

const QString& database(int rules) {
    auto it = g_databases.find(rules);
    if (it == g_databases.end())
        it = g_databases.emplace(rules, makeDatabase(QDir(g_dir->path()), rules)).first;
    return it->second;
}

// CPU time of this thread (user and system), so that other processes on a busy machine do not
// skew the comparison.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A started panel on the member with the 101 alerts; run() is one forced refresh.
class PanelRunner {
  public:
    explicit PanelRunner(const QString& path) {
        modSubroutines::ResetModuleState();
        host_.values = {{"lvSession.SQLHostName", path},       {"lvSession.SQLDatabase", "IMIS"},
                        {"lvSession.SQLUserId", "sa"},         {"lvSession.LevelSystem", "8"},
                        {"lvSession.UserId", "MANAGER"},       {"lvSession.CurrentId", kMember},
                        {"lvSession.MasterVersion", "10.6.15"}};
        panel_ = std::make_unique<kiv::ctlKIV>();
        panel_->setHostEventSink(&host_);
        panel_->XtenderInit();
    }
    ~PanelRunner() {
        panel_.reset();
        modSubroutines::ReleaseConnection();
    }
    bool run() {
        panel_->RefreshAlerts(true);
        desk_.clear();
        return panel_->alertCount() == kAlerts;
    }

  private:
    plat::RecordingDesktopServices desk_;
    Host host_;
    std::unique_ptr<kiv::ctlKIV> panel_;
};

// The refresh's statements through the database client alone, without the panel: separates the
// engine's share of the difference from the panel's.
class ClientRunner {
  public:
    explicit ClientRunner(const QString& path) : c_(plat::db::ConnectionFactory::create()) {
        c_->open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
        const int rules = static_cast<int>(
            plat::Value(firstValue(c_->execute("select count(*) from dbo.tkiv_AlertDefinitions")))
                .toInt32());
        for (int r = 1; r <= rules; ++r)
            statements_.push_back(
                ruleCriteria(r).replace(QStringLiteral("{id}"), modSubroutines::SqlText(kMember)));
    }
    ~ClientRunner() { c_->close(); }
    bool run() {
        long rows = 0;
        c_->execute(QStringLiteral("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid"));
        read(c_->execute(QStringLiteral("select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from "
                                        "dbo.tkiv_AlertDefinitions where ENABLED = 1 and "
                                        "RuleGroup = ''")),
             rows);
        long alerts = 0;
        for (const QString& s : statements_) read(c_->execute(s), alerts);
        read(c_->execute(QStringLiteral("select * from dbo.tkiv_AlertOutput where OWNER_SPID = "
                                        "@@spid")),
             rows);
        read(c_->execute(QStringLiteral("if exists (select 1 from sys.objects where name = "
                                        "'pkiv_calculate_fixed_text') begin exec "
                                        "dbo.pkiv_calculate_fixed_text 'M0042', 'dbo' end")),
             rows);
        return alerts == kAlerts;
    }

  private:
    static plat::Value firstValue(plat::db::RowSet rs) { return rs.value(0); }
    static void read(plat::db::RowSet rs, long& rows) {
        if (!rs.isOpen()) return;
        for (; !rs.eof(); rs.moveNext()) {
            for (int f = 0; f < rs.fieldCount(); ++f) {
                benchmark::DoNotOptimize(rs.value(f).textOrEmpty());
                benchmark::DoNotOptimize(rs.fieldName(f));
            }
            ++rows;
        }
    }
    std::unique_ptr<plat::db::Connection> c_;
    std::vector<QString> statements_;
};

// The same statements as a refresh runs, straight through the SQLite C API: the clean-up of the
// output table, the rule list, every rule with its placeholder filled in, the read-back of the
// output table and the overview text; each row read column by column as text.
class RawRunner {
  public:
    RawRunner(const QString& path, int rules) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        for (int r = 1; r <= rules; ++r)
            statements_.push_back(
                ruleCriteria(r)
                    .replace(QStringLiteral("dbo."), QString())
                    .replace(QStringLiteral("{id}"), modSubroutines::SqlText(kMember))
                    .toUtf8());
    }
    ~RawRunner() { sqlite3_close(db_); }
    bool run() {
        long rows = 0;
        exec("delete from tkiv_AlertOutput where OWNER_SPID = 1", rows);
        exec(
            "select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from tkiv_AlertDefinitions where "
            "ENABLED = 1 and RuleGroup = ''",
            rows);
        long alerts = 0;
        for (const QByteArray& s : statements_) exec(s, alerts);
        exec("select * from tkiv_AlertOutput where OWNER_SPID = 1", rows);
        exec("select 'Member ' || 'M0042'", rows);
        return alerts == kAlerts;
    }

  private:
    void exec(const QByteArray& sql, long& rows) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                benchmark::DoNotOptimize(sqlite3_column_name(stmt, c));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3* db_ = nullptr;
    std::vector<QByteArray> statements_;
};

template <class Runner>
void measure(benchmark::State& state, Runner& runner) {
    for (auto _ : state)
        if (!runner.run()) state.SkipWithError("unexpected alert count");
}

void BM_PanelRefresh(benchmark::State& state) {
    PanelRunner r(database(static_cast<int>(state.range(0))));
    measure(state, r);
}
void BM_ClientStatements(benchmark::State& state) {
    ClientRunner r(database(static_cast<int>(state.range(0))));
    measure(state, r);
}
void BM_RawSqlite(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    RawRunner r(database(rules), rules);
    measure(state, r);
}

BENCHMARK(BM_PanelRefresh)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientStatements)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqlite)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The three runs take turns, round after round, so that a change of load on the machine hits
// them alike; the table gives the median CPU time of each.
void compare() {
    std::printf(
        "\nMedian CPU time per forced refresh (this thread, user and system), "
        "interleaved rounds\n");
    std::printf("%8s %12s %12s %12s %12s %12s\n", "rules", "panel ms", "client ms", "raw ms",
                "panel/raw", "client/raw");
    for (int rules : {20, 100, 500}) {
        PanelRunner panel(database(rules));
        ClientRunner client(database(rules));
        RawRunner raw(database(rules), rules);
        std::vector<double> p, c, r;
        const int rounds = rules >= 500 ? 60 : 200;
        for (int i = 0; i < rounds; ++i) {
            double t = cpuMs();
            panel.run();
            p.push_back(cpuMs() - t);
            t = cpuMs();
            client.run();
            c.push_back(cpuMs() - t);
            t = cpuMs();
            raw.run();
            r.push_back(cpuMs() - t);
        }
        const double pm = median(p), cm = median(c), rm = median(r);
        std::printf("%8d %12.3f %12.3f %12.3f %12.2f %12.2f\n", rules, pm, cm, rm, pm / rm,
                    cm / rm);
    }
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Memory over 1000 forced refreshes at 100 rules: what is held after the first 100 refreshes
// must not grow over the next 900.
void memoryCheck() {
    PanelRunner p(database(100));
    for (int i = 0; i < 100; ++i) p.run();
    const long before = residentKiB();
    for (int i = 0; i < 900; ++i) p.run();
    const long after = residentKiB();
    std::printf(
        "\nmemory over 1000 refreshes (100 rules): %ld KiB after 100, %ld KiB after 1000, "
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
    compare();
    memoryCheck();
    return 0;
}
