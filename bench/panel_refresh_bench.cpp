// A forced refresh of the alert panel on the embedded engine against the floor: the same
// statements through the SQLite C API, each prepared once and kept, as the engine keeps them.
// The database is a member file of realistic size (10 000 members, 50 000 invoices, 20 000
// notes) with 20, 100, 500 and 2 000 rules of several shapes: a select on an indexed key, an
// aggregate, a join, a list of rows, and one rule in ten writing to the output table. Ten rules
// match the member shown, giving 23 alerts. Each side works on a copy of its own.
//
// The panel is shown (offscreen) and its page painted after each refresh. Each round times the
// whole refresh and the painting (also the painting the refresh lets happen while it shows the
// items one by one, when it lets pending events run), then SQLite preparing every statement
// afresh (for context), then the refresh's database part alone (the engine part: the rules
// read, run, ordered and automated, and the overview text), then the floor. Filling the items
// and the page is the rest of the refresh. The ratios are the medians of the per-round ratios
// of processor time. Then the cost per added rule between the rule counts and the memory held
// over 1 000 refreshes at 2 000 rules.
//
// Each rule count is measured twice: the repeat (the member shown refreshed again, so every
// rule text is one the engine keeps) and the record change (each refresh of another member,
// moving through all 10 000, against the floor of SQLite with the statements kept prepared and
// the member bound as a parameter). Then the memory held while the panel moves through 10 000
// members at 100 rules. Arguments, if given, choose rule counts (panel_refresh_bench 20 100).
// Ends with one line per rule count and series:
//   rules=N engine_ratio=R whole_ratio=W draw_ms=D
//   change rules=N engine_ratio=R whole_ratio=W
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "kiv/data/modSubroutines.h"
#include "kiv/panel/RefreshCycle.h"
#include "kiv/panel/ctlKIV.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/XtenderEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

constexpr int kMatching = 10;
constexpr int kAlerts = 23;
const QString kMember = QStringLiteral("M00042");

// The panel's objects, as the install scripts make them.
const char* const kPanelSchema[] = {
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
};

// The member file, filled by SQLite itself.
const char* const kDataSql =
    "create table Members (ID text primary key collate nocase, FULL_NAME text, MEMBER_TYPE text, "
    "STATUS text, PAID_THRU text, CATEGORY integer);"
    "create table Invoices (INVOICE_NO integer primary key, ID text not null, INVOICE_DATE text, "
    "AMOUNT real, BALANCE real, KIND integer);"
    "create index IX_Invoices_ID on Invoices (ID);"
    "create table Notes (NOTE_NO integer primary key, ID text not null, CATEGORY integer, "
    "NOTE_TEXT text);"
    "create index IX_Notes_ID on Notes (ID);"
    "begin;"
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
    "insert into Members select printf('M%05d', i), 'Member number ' || i, "
    "case i % 4 when 0 then 'REG' when 1 then 'STU' when 2 then 'LIFE' else 'HON' end, "
    "case when i % 7 = 0 then 'I' else 'A' end, date('2024-01-01', '+' || (i % 900) || ' days'), "
    "i % 10 from n;"
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000) "
    "insert into Invoices select i, printf('M%05d', (i - 1) % 10000 + 1), "
    "date('2023-01-01', '+' || (i % 700) || ' days'), (i * 37) % 500 + 10, "
    "case when i % 3 = 0 then (i * 37) % 500 + 10 else 0 end, i % 4 from n;"
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
    "insert into Notes select i, printf('M%05d', (i - 1) % 10000 + 1), i % 10, "
    "'Note ' || i || ': called about the renewal and the open invoices' from n;"
    "commit;";

enum class Shape { Key, Aggregate, Join, List, Writer };

// The shapes of the ten matching rules, in order: 2 lists of 5 invoices, 5 joins of 2 notes, a
// key, an aggregate and a writer of one output row make 23 alerts.
constexpr Shape kMatchingShapes[kMatching] = {
    Shape::List, Shape::Join, Shape::Key,    Shape::Join, Shape::Aggregate,
    Shape::Join, Shape::List, Shape::Writer, Shape::Join, Shape::Join};

// The criteria of rule `r` (numbers in it differ from rule to rule, as real rules' do).
QString ruleCriteria(int r, Shape shape, bool matches) {
    switch (shape) {
        case Shape::Key:
            return QStringLiteral(
                       "select 'Type ' || MEMBER_TYPE as KEYWORD, FULL_NAME as DESCRIPTION, 2 as "
                       "RANK, 3 as ICON from dbo.Members where ID = {id} and CATEGORY = %1")
                .arg(matches ? 2 : 3 + r % 7);
        case Shape::Aggregate:
            return QStringLiteral(
                       "select 'Invoices' as KEYWORD, 'Balance ' || sum(BALANCE) || ' of ' || "
                       "sum(AMOUNT) as DESCRIPTION, 1 as RANK, 7 as ICON from dbo.Invoices where "
                       "ID = {id} having count(*) > %1")
                .arg(matches ? 0 : 1000 + r);
        case Shape::Join:
            return QStringLiteral(
                       "select 'Note ' || n.CATEGORY as KEYWORD, n.NOTE_TEXT as DESCRIPTION, 3 as "
                       "RANK, 21 as ICON from dbo.Notes n join dbo.Members m on m.ID = n.ID "
                       "where n.ID = {id} and m.STATUS = '%1'")
                .arg(matches ? QStringLiteral("I") : QStringLiteral("Z%1").arg(r));
        case Shape::List:
            return QStringLiteral(
                       "select 'Invoice ' || INVOICE_NO as KEYWORD, 'Amount ' || AMOUNT || ', "
                       "due ' || INVOICE_DATE as DESCRIPTION, 4 as RANK, 9 as ICON from "
                       "dbo.Invoices where ID = {id} and AMOUNT > %1")
                .arg(matches ? 0 : 100000 + r);
        case Shape::Writer:
            // Every column given, as a rule does whose rows read back without a failure report.
            return QStringLiteral(
                       "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, "
                       "ICON, KEYWORD, DESCRIPTION, TOOLTIP_TEXT, TITLE_TEXT, CLIPBOARD_TEXT, "
                       "CLIPBOARD_DESCRIPTION, ACTION_TEXT, ACTION_DESCRIPTION, ACTION_TYPE, "
                       "LOG_TEXT, PLAY_SOUND, AUTO_POPUP, AUTO_CLIPBOARD, AUTO_ACTION) select "
                       "@@spid, 'ID', {id}, 5, 12, 'Unpaid', 'Unpaid invoices: ' || count(*), '', "
                       "'Unpaid', {id}, 'Member ID', '', '', '', '', 0, 0, 0, 0 from dbo.Invoices "
                       "where ID = {id} and BALANCE > %1 having count(*) > 0")
                .arg(matches ? 0 : 100000 + r);
    }
    return {};
}

// The rules' criteria: ten matching ones spread evenly over the list; of the others, one in ten
// writes to the output table and the rest take the four select shapes in turn.
std::vector<QString> ruleTexts(int rules) {
    std::vector<QString> out;
    const int step = rules / kMatching;
    for (int r = 1; r <= rules; ++r) {
        if (r % step == 0)
            out.push_back(ruleCriteria(r, kMatchingShapes[r / step - 1], true));
        else if (r % 10 == 5)
            out.push_back(ruleCriteria(r, Shape::Writer, false));
        else
            out.push_back(ruleCriteria(r, static_cast<Shape>(r % 4), false));
    }
    return out;
}

QString makeDatabase(const QDir& dir, int rules) {
    const QString path = dir.filePath(QStringLiteral("bench%1.db").arg(rules));
    plat::db::EmbeddedEngine::createDatabase(path);
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        char* error = nullptr;
        if (sqlite3_exec(db, kDataSql, nullptr, nullptr, &error) != SQLITE_OK)
            std::fprintf(stderr, "fixture: %s\n", error);
        sqlite3_free(error);
        sqlite3_close_v2(db);
    }
    auto c = plat::db::ConnectionFactory::create();
    c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
    for (const char* statement : kPanelSchema) c->execute(QString::fromUtf8(statement));
    c->execute(QStringLiteral("begin transaction"));
    for (const QString& criteria : ruleTexts(rules))
        c->execute(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, "
                                  "ALERT_TYPE, RuleGroup) values (%1, 1, 'SQL', '')")
                       .arg(modSubroutines::SqlText(criteria)));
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

using bench::cpuMs;

using bench::median;

long heapKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The desktop services of the benchmark: records like the tests' double, and keeps the
// processor time spent letting pending events run. During a refresh that is the painting of the
// items shown so far (the panel lets events run after each item), which belongs to drawing.
class TimedDesktop : public plat::RecordingDesktopServices {
  public:
    void processEvents() override {
        const double t = cpuMs();
        plat::RecordingDesktopServices::processEvents();
        eventsMs += cpuMs() - t;
    }
    double eventsMs = 0;
};

// A started panel, shown, on the member with the alerts: refresh() is one forced refresh,
// draw() paints the page it shows.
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
        panel_->resize(420, 260);
        panel_->show();
        panel_->XtenderInit();
    }
    ~PanelRunner() {
        panel_.reset();
        modSubroutines::ReleaseConnection();
    }
    // One forced refresh of `member`; false when it did not give the expected alerts (any
    // number when `alerts` is negative) or showed a message (a failure report would be work the
    // floor does not do).
    bool refresh(const QString& member = kMember, int alerts = kAlerts) {
        desk_.eventsMs = 0;
        host_.values[QStringLiteral("lvSession.CurrentId")] = member;
        panel_->RefreshAlerts(true);
        const bool quiet = desk_.messageTexts().empty();
        if (!quiet && !told_) {
            told_ = true;
            std::fprintf(stderr, "the panel showed: %s\n",
                         desk_.messageTexts().front().toLocal8Bit().constData());
        }
        desk_.clear();
        return quiet && (alerts < 0 || panel_->alertCount() == alerts);
    }
    // Processor time the last refresh spent letting pending events run (painting).
    double eventsMs() const { return desk_.eventsMs; }
    void draw() { panel_->repaint(); }
    // The refresh's database part alone: the rules read, run, ordered and automated, and the
    // overview text; the items and the page are not touched.
    bool engine(const QString& member = kMember, int alerts = kAlerts) {
        panel_->RefreshItems(member);
        const bool overview = !kiv::RefreshCycle::OverviewText(member).isEmpty();
        const bool quiet = desk_.messageTexts().empty();
        desk_.clear();
        return overview && quiet && (alerts < 0 || panel_->alertCount() == alerts);
    }
    int alertCount() const { return panel_->alertCount(); }

  private:
    TimedDesktop desk_;
    Host host_;
    std::unique_ptr<kiv::ctlKIV> panel_;
    bool told_ = false;
};

// The statements of a refresh straight through the SQLite C API: the clean-up of the output
// table, the rule list, every rule with the member filled in, the read-back of the output
// table and the overview text (the look-up of its procedure, its definition and its select).
// Every value is read as text, every column name once per row, as the panel reads them.
// Prepared once and kept with the member written in (the floor of a repeat), prepared once and
// kept with the member bound as a parameter (the floor of a record change), or afresh at each
// run with the member written in.
class FloorRunner {
  public:
    enum class Mode { Kept, Bound, Fresh };
    FloorRunner(const QString& path, int rules, Mode mode)
        : kept_(mode != Mode::Fresh) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
        sqlite3_exec(db_, "pragma journal_mode = wal; pragma synchronous = normal", nullptr,
                     nullptr, nullptr);
        add("delete from dbo.tkiv_AlertOutput where OWNER_SPID = ?1");
        add("select SEQN, CRITERIA, DESCRIPTION, ALERT_TYPE from dbo.tkiv_AlertDefinitions "
            "where ENABLED = 1 and RuleGroup = ''");
        // Fresh texts get the member written in at each run.
        const QString member = mode == Mode::Bound   ? QStringLiteral("?2")
                               : mode == Mode::Fresh ? QStringLiteral("{id}")
                                                     : modSubroutines::SqlText(kMember);
        for (QString criteria : ruleTexts(rules))
            add(criteria.replace(QStringLiteral("{id}"), member)
                    .replace(QStringLiteral("@@spid"), QStringLiteral("?1"))
                    .toStdString());
        add("select * from dbo.tkiv_AlertOutput where OWNER_SPID = ?1");
        add("select 1 from dbo.kivsys_procedures where name = 'pkiv_calculate_fixed_text'");
        add("select definition from dbo.kivsys_procedures where name = "
            "'pkiv_calculate_fixed_text'");
        add("select 'Member ' || ?2");
    }
    ~FloorRunner() {
        for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }
    // The refresh of `member` (of the member the kept texts were written for, unless bound);
    // the rows of the rules and the output table.
    long run(const std::string& member = "M00042") {
        long alerts = 0;
        for (size_t k = 0; k < texts_.size(); ++k) {
            sqlite3_stmt* st = statements_[k];
            if (!kept_) {
                std::string text = texts_[k];
                for (size_t at; (at = text.find("{id}")) != std::string::npos;)
                    text.replace(at, 4, "'" + member + "'");
                sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr);
            }
            for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p)
                if (p == 1)
                    sqlite3_bind_int64(st, 1, 900000);
                else
                    sqlite3_bind_text(st, 2, member.data(), static_cast<int>(member.size()),
                                      SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int n = sqlite3_column_count(st);
                for (int c = 0; c < n; ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_name(st, c));
                }
                if (k >= 2 && k + 3 < texts_.size()) ++alerts;
            }
            if (kept_) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
            } else {
                sqlite3_finalize(st);
            }
        }
        return alerts;
    }

  private:
    void add(const std::string& sql) {
        texts_.push_back(sql);
        sqlite3_stmt* st = nullptr;
        if (kept_ && sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                                        nullptr) != SQLITE_OK)
            std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db_));
        statements_.push_back(st);
    }
    sqlite3* db_ = nullptr;
    bool kept_;
    std::vector<std::string> texts_;
    std::vector<sqlite3_stmt*> statements_;
};

struct Figures {
    int rules;
    double engineMs, floorMs;
    double engineRatio, wholeRatio, drawMs;
};

// A copy of the database at `path` for one side of the comparison. Each side has a file of its
// own: a connection whose file another connection wrote to throws its page cache away at its
// next statement, and the sides would make that work for each other.
QString copyFor(const QString& path, const char* side) {
    const QString copy = path + QLatin1Char('-') + QLatin1String(side);
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) std::fprintf(stderr, "cannot copy the database\n");
    return copy;
}

// The members a record-change series moves through: every one of the 10 000, in steps of 7.
std::string memberNumber(int k) {
    char id[16];
    std::snprintf(id, sizeof id, "M%05d", (k * 7) % 10000 + 1);
    return id;
}

void printRow(const Figures& f, double itemsMs, double freshMs, double reprepared) {
    std::printf("%7d %10.3f %9.3f %8.3f %9.3f %8.3f %12.2f %11.2f %12.2f\n", f.rules, f.engineMs,
                itemsMs, f.drawMs, f.floorMs, freshMs, f.engineRatio, f.wholeRatio, reprepared);
    std::fflush(stdout);
}

// One series of rounds: each round the whole refresh and its painting, SQLite preparing afresh,
// the engine part and the floor. `member(round)` gives the record of the round (the whole
// refresh takes the one after it, so that every refresh is of a record other than the last).
template <typename Member>
Figures series(int rules, int rounds, PanelRunner& panel, FloorRunner& floor, FloorRunner& fresh,
               Member member, bool checkAlerts) {
    std::vector<double> e, items, d, f, p, engine, whole, reprepared;
    bool told = false;
    for (int round = 0; round < rounds; ++round) {
        const std::string first = member(2 * round), second = member(2 * round + 1);
        const QString wholeId = QString::fromStdString(first);
        const QString engineId = QString::fromStdString(second);
        const int alerts = checkAlerts ? kAlerts : -1;
        // The whole refresh as the user gets it, then the page painted.
        double t = cpuMs();
        bool ok = panel.refresh(wholeId, alerts);
        const double paintedMs = panel.eventsMs();
        const double rm = cpuMs() - t - paintedMs;
        t = cpuMs();
        panel.draw();
        const double dm = cpuMs() - t + paintedMs;
        // SQLite preparing afresh, then the refresh's database part alone and the floor: each of
        // the two compared follows other work, as a refresh after the user did something else.
        t = cpuMs();
        fresh.run(second);
        const double pm = cpuMs() - t;
        t = cpuMs();
        ok = panel.engine(engineId, alerts) && ok;
        const double em = cpuMs() - t;
        t = cpuMs();
        const long floorAlerts = floor.run(second);
        const double fm = cpuMs() - t;
        if ((!ok || floorAlerts != panel.alertCount()) && !told) {
            told = true;
            std::fprintf(stderr, "unexpected alerts at %d rules for %s: panel %d, floor %ld\n",
                         rules, second.c_str(), panel.alertCount(), floorAlerts);
        }
        e.push_back(em);
        items.push_back(rm - em);
        d.push_back(dm);
        f.push_back(fm);
        p.push_back(pm);
        engine.push_back(em / fm);
        whole.push_back((rm + dm) / fm);
        reprepared.push_back(em / pm);
    }
    const Figures out{rules, median(e), median(f), median(engine), median(whole), median(d)};
    printRow(out, median(items), median(p), median(reprepared));
    return out;
}

// The repeat series (the member shown refreshed again: every text kept) and the record-change
// series (each refresh of another member, against SQLite with the member bound).
std::pair<Figures, Figures> compare(const QDir& dir, int rules, int rounds) {
    const QString path = makeDatabase(dir, rules);
    FloorRunner floor(copyFor(path, "floor"), rules, FloorRunner::Mode::Kept);
    FloorRunner boundFloor(copyFor(path, "bound"), rules, FloorRunner::Mode::Bound);
    FloorRunner fresh(copyFor(path, "fresh"), rules, FloorRunner::Mode::Fresh);
    PanelRunner panel(path);
    // Untimed: the second refresh keeps the texts, as on a record refreshed before.
    for (int i = 0; i < 3; ++i) {
        if (!panel.refresh() || !panel.engine())
            std::fprintf(stderr, "unexpected alerts at %d rules\n", rules);
        panel.draw();
        if (floor.run() != kAlerts || boundFloor.run() != kAlerts)
            std::fprintf(stderr, "unexpected floor rows at %d rules\n", rules);
    }
    const std::string shown = kMember.toStdString();
    const Figures repeat = series(rules, rounds, panel, floor, fresh,
                                  [&shown](int) { return shown; }, true);
    // Counted from where the last rule count left off, so that no member comes twice.
    static int next = 0;
    const int start = next;
    next += 2 * rounds;
    const Figures change = series(rules, rounds, panel, boundFloor, fresh,
                                  [start](int k) { return memberNumber(start + k); }, false);
    return {repeat, change};
}

// The cost of one more rule between two rule counts, for the engine part and the floor: flat
// when the engine keeps every statement however many rules there are.
void perRule(const std::vector<Figures>& figures) {
    if (figures.size() < 2) return;
    std::printf("\nprocessor time per added rule (microseconds), engine part and floor:\n");
    for (size_t k = 1; k < figures.size(); ++k) {
        const Figures& a = figures[k - 1];
        const Figures& b = figures[k];
        const double n = b.rules - a.rules;
        std::printf("  %4d to %4d rules: engine %6.2f, floor %6.2f\n", a.rules, b.rules,
                    1000 * (b.engineMs - a.engineMs) / n, 1000 * (b.floorMs - a.floorMs) / n);
    }
}

// Memory over 1000 forced refreshes at 2000 rules: what is held after the first 100 must not
// grow over the next 900 (the process's resident memory, and the heap in use).
void memoryCheck(const QDir& dir) {
    PanelRunner panel(dir.filePath(QStringLiteral("bench2000.db")));
    for (int i = 0; i < 100; ++i) panel.refresh();
    const long before = residentKiB();
    const long heapBefore = heapKiB();
    for (int i = 0; i < 900; ++i) panel.refresh();
    const long after = residentKiB();
    const long heapAfter = heapKiB();
    std::printf(
        "\nmemory over 1000 refreshes (2000 rules): resident %ld KiB after 100, %ld KiB after "
        "1000, growth %ld KiB; heap in use %ld KiB after 100, %ld KiB after 1000, growth %ld "
        "KiB\n\n",
        before, after, after - before, heapBefore, heapAfter, heapAfter - heapBefore);
}

// Memory while the panel moves through 10 000 different members at 100 rules: what is held
// after the first 1 000 must not grow over the next 9 000.
void changeMemoryCheck(const QDir& dir) {
    PanelRunner panel(dir.filePath(QStringLiteral("bench100.db")));
    auto refresh = [&panel](int k) {
        panel.refresh(QString::fromStdString(memberNumber(k)), -1);
    };
    for (int k = 0; k < 1000; ++k) refresh(k);
    const long before = residentKiB();
    const long heapBefore = heapKiB();
    for (int k = 1000; k < 10000; ++k) refresh(k);
    const long after = residentKiB();
    const long heapAfter = heapKiB();
    std::printf(
        "memory over 10 000 record changes (100 rules): resident %ld KiB after 1 000, %ld KiB "
        "after 10 000, growth %ld KiB; heap in use %ld KiB after 1 000, %ld KiB after 10 000, "
        "growth %ld KiB\n\n",
        before, after, after - before, heapBefore, heapAfter, heapAfter - heapBefore);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf(
        "Median processor time per forced refresh (this thread), panel and floor in turns\n"
        "(engine: the refresh's database part - rules read, run, ordered, automated, and the\n"
        "overview text; items: the rest of the refresh, filling the items and the page; draw:\n"
        "painting the page, within the refresh and after it; floor: SQLite, statements kept;\n"
        "fresh: SQLite preparing each statement; ratios are medians of per-round ratios, whole\n"
        "is the refresh with its painting)\n\n");
    std::printf("%7s %10s %9s %8s %9s %8s %12s %11s %12s\n", "rules", "engine ms", "items ms",
                "draw ms", "floor ms", "fresh ms", "engine/floor", "whole/floor", "engine/fresh");
    std::printf("(each rule count: the repeat of the member shown, then the record change)\n");
    // Arguments, if any, choose some of the rule counts (for profiling one of them).
    std::vector<int> chosen;
    for (int i = 1; i < argc; ++i) chosen.push_back(std::atoi(argv[i]));
    auto wanted = [&chosen](int rules) {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), rules) != chosen.end();
    };
    std::vector<Figures> figures, changes;
    for (const auto& [rules, rounds] : {std::pair{20, 301}, {100, 201}, {500, 81}, {2000, 41}})
        if (wanted(rules)) {
            const auto [repeat, change] = compare(QDir(dir.path()), rules, rounds);
            figures.push_back(repeat);
            changes.push_back(change);
        }
    perRule(figures);
    if (wanted(2000)) memoryCheck(QDir(dir.path()));
    if (wanted(100)) changeMemoryCheck(QDir(dir.path()));
    for (const Figures& f : figures)
        std::printf("rules=%d engine_ratio=%.2f whole_ratio=%.2f draw_ms=%.3f\n", f.rules,
                    f.engineRatio, f.wholeRatio, f.drawMs);
    for (const Figures& f : changes)
        std::printf("change rules=%d engine_ratio=%.2f whole_ratio=%.2f\n", f.rules,
                    f.engineRatio, f.wholeRatio);
    return 0;
}
