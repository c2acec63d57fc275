/*
 * Runs alert rules for a given record inside transactions that are rolled back, and gathers their
 * alerts, errors and timings. A run is given two adapters: one sends its statements over the
 * bench's connection, the other collects failures, warnings and rows, and both write through
 * references straight into the caller's lists. A guard object opens the transaction and rolls it
 * back when its scope ends, at which point it may still add an error. The lists and the reports
 * object must therefore outlive the guard, and a result is complete only after that scope has
 * closed.
 */
#include "RuleBench.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "kiv/data/modSubroutines.h"
#include "kiv/panel/AlertPage.h"
#include "platform/RuntimeError.h"
#include "platform/db/Connection.h"
#include "platform/db/Engine.h"

namespace kiv {

namespace {

// The run's statements on the bench's connection; failures are kept, never shown.
class BenchQueries : public RuleDatabase {
  public:
    BenchQueries(plat::db::Connection& connection, QStringList& errors, bool binding)
        : connection_(connection), errors_(errors), binding_(binding) {}

    // The outcome is dropped here, but a failure is still in the error list, because tryExecute
    // puts it there.
    void execute(const QString& sql) override { tryExecute(sql); }
    bool tryExecute(const QString& sql) override {
        try {
            connection_.execute(sql);
            return true;
        } catch (const plat::RuntimeError& e) {
            fail(sql, e);
            return false;
        }
    }
    // After a failure the caller still gets a row set, the one the failed open left behind; the
    // failure itself shows only in the error list.
    plat::db::RowSet fetch(const QString& sql) override {
        plat::db::RowSet rs;
        try {
            rs.open(sql, connection_);
        } catch (const plat::RuntimeError& e) {
            fail(sql, e);
        }
        return rs;
    }
    // A rule's statement cancelled by the watch is told by the reports, not as a failure.
    plat::db::RowSet fetchRule(const QString& sql, bool& cancelled) override {
        return fetchRuleWith(sql, nullptr, cancelled);
    }
    bool bindsRecordValues() override { return binding_; }
    plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                    bool& cancelled) override {
        return fetchRuleWith(sql, &values, cancelled);
    }

  private:
    // Shared by the bound and the unbound form. A null `values` means the statement is sent as
    // plain text, whereas an empty vector still goes through executeBound.
    plat::db::RowSet fetchRuleWith(const QString& sql, const std::vector<QString>* values,
                                   bool& cancelled) {
        // Reset first, so that a value left by an earlier statement cannot be taken for this
        // one's.
        cancelled = false;
        plat::db::RowSet rs;
        try {
            if (values)
                rs = connection_.executeBound(sql, *values);
            else
                rs.open(sql, connection_);
        } catch (const plat::RuntimeError& e) {
            // A cancellation is passed on through the flag and kept out of the error list here;
            // ruleCancelled adds its text, so it is not told twice.
            if (e.number() == plat::db::kOperationCancelled)
                cancelled = true;
            else
                fail(sql, e);
        }
        return rs;
    }
    // Adds the line of the statement that the engine's message points at, when the message names
    // one that exists.
    void fail(const QString& sql, const plat::RuntimeError& e) {
        QString text = QStringLiteral("The SQL failed: ") + e.description();
        const QString line = RuleBench::pointedLine(e.description(), sql);
        if (!line.isEmpty()) text += QLatin1Char('\n') + line;
        errors_ << text;
    }

    plat::db::Connection& connection_;
    QStringList& errors_;
    bool binding_;
};

// The run's reports: failures and the limit warning as texts, every row kept.
class BenchReports : public RunReports {
  public:
    BenchReports(QStringList& errors, QStringList& warnings, std::vector<RowTrace>& rows)
        : errors_(errors), warnings_(warnings), rows_(rows) {}

    void failed(const QString& procedure, int line, const plat::RuntimeError& error) override {
        errors_ << error.description() + QStringLiteral(" (in ") + procedure +
                       QStringLiteral(" at line ") + QString::number(line) + QLatin1Char(')');
    }
    void tooManyAlerts() override {
        warnings_ << QStringLiteral(
            "More than 101 alerts: the panel keeps the first 101, warns \"Maximum alerts "
            "exceeded\" and reads no further rows.");
    }
    // Asks the run to hand over its rows: test returns them and testAll counts them.
    bool wantsRows() const override { return true; }
    void rowRead(const RowTrace& row) override { rows_.push_back(row); }
    void ruleCancelled(const AlertRule&) override {
        // Remembered as well as reported, because the guard's destructor needs it to interpret a
        // rollback that fails.
        cancelled_ = true;
        errors_ << RuleBench::kCancelledText;
    }
    bool cancelled() const { return cancelled_; }

  private:
    QStringList& errors_;
    QStringList& warnings_;
    std::vector<RowTrace>& rows_;
    bool cancelled_ = false;
};

// A transaction that is always rolled back: whatever the rule writes leaves no trace. A rule's
// own BEGIN TRAN nests inside it, so a rule that leaves one open is rolled back with it. A
// temporary table made inside it tells afterwards whether the rule ended it at some point (a
// COMMIT, perhaps followed by a new BEGIN): the table then outlives the rollback.
class RolledBack {
  public:
    // `reports` tells whether the run was cancelled.
    RolledBack(plat::db::Connection& connection, QStringList& errors, const BenchReports& reports)
        : connection_(connection), errors_(errors), reports_(reports) {
        try {
            connection_.execute(QStringLiteral("begin transaction"));
            began_ = true;
        } catch (const plat::RuntimeError& e) {
            errors_ << QStringLiteral(
                           "The test could not start its transaction, so it did not "
                           "run the rule: ") +
                           e.description();
            // With began_ still false the destructor does nothing, and callers must ask began()
            // before they run a rule.
            return;
        }
        // Created after the transaction has begun, so that a rollback removes the table too. If it
        // cannot be created the run goes on, only without this check.
        marked_ = quietly(QStringLiteral("create table ") + kMarker + QStringLiteral(" (N int)"));
    }
    // There are three outcomes. If the rollback fails, the transaction was already over: that is
    // reported unless the run was cancelled. If it succeeds and the marker table is gone, the rule
    // stayed inside the transaction and nothing is added. If it succeeds but the table is still
    // there, a commit took place in between, and that is reported.
    ~RolledBack() {
        if (!began_) return;
        try {
            connection_.execute(QStringLiteral("rollback transaction"));
        } catch (const plat::RuntimeError& e) {
            // A rule that committed has made the marker permanent, so it is dropped here, or it
            // would stay on the connection and the next test could not create its own.
            if (marked_) quietly(QStringLiteral("drop table ") + kMarker);
            // An engine may roll the whole transaction back itself when it cancels a statement
            // that writes (SQLite does): then there is nothing left to roll back.
            if (reports_.cancelled()) return;
            errors_ << QStringLiteral(
                           "The rule ended the test's transaction itself; what it "
                           "wrote may have stayed in the database: ") +
                           e.description();
            return;
        }
        // Here a failing select is the normal case: it shows that the rollback took the marker
        // away.
        if (marked_ && quietly(QStringLiteral("select count(*) from ") + kMarker)) {
            quietly(QStringLiteral("drop table ") + kMarker);
            errors_ << QStringLiteral(
                "The rule ended the test's transaction itself and began another; what it wrote "
                "before that stayed in the database.");
        }
    }
    RolledBack(const RolledBack&) = delete;
    RolledBack& operator=(const RolledBack&) = delete;

    bool began() const { return began_; }

  private:
    static inline const QString kMarker = QStringLiteral("#kiv_bench_transaction");

    // Whether `sql` ran; its failure is no failure of the rule's.
    bool quietly(const QString& sql) {
        try {
            connection_.execute(sql);
            return true;
        } catch (const plat::RuntimeError&) {
            return false;
        }
    }

    plat::db::Connection& connection_;
    QStringList& errors_;
    const BenchReports& reports_;
    bool began_ = false;
    bool marked_ = false;
};

}  // namespace

RuleBench::RuleBench(plat::db::Connection& connection) : connection_(connection) {}

// Whether record values are sent as parameters. A connection that takes none settles it without a
// query; otherwise the system parameter decides.
bool RuleBench::binding() {
    if (!connection_.takesParameters()) return false;
    try {
        return AlertRun::bindingSwitchedOn(modSubroutines::ReadSystemParam(
            connection_, AlertRun::kBindRecordValuesParameter));
    } catch (const plat::RuntimeError&) {
        return true;  // no parameters to read: the default
    }
}

// The checks are independent, so a disabled rule in a named group gets two reasons. They are
// warnings and do not keep test from running the rule.
QStringList RuleBench::neverRunReasons(const RuleDraft& rule) {
    QStringList reasons;
    if (!RuleStore::isRunnableType(rule.sAlertType))
        reasons << QStringLiteral(
                       "The panel never runs this rule: its type is \"%1\", not exactly "
                       "\"SQL\" or \"SQLSilent\".")
                       .arg(rule.sAlertType);
    if (!rule.enabled) reasons << QStringLiteral("The panel never runs this rule: it is disabled.");
    if (!RuleStore::isPanelGroup(rule.ruleGroup))
        reasons << QStringLiteral(
                       "The panel never runs this rule: its rule group \"%1\" is not "
                       "blank.")
                       .arg(rule.ruleGroup);
    return reasons;
}

// Runs one draft and returns everything it produced. If the transaction cannot be started, the
// result comes back early with the warnings, the placeholders and the error, but without alerts or
// timing.
RuleTestResult RuleBench::test(const RuleDraft& rule, const QString& id, const QString& authId) {
    RuleTestResult result;
    result.warnings = neverRunReasons(rule);
    const bool bind = binding();
    result.placeholders = RulePlaceholders::describe(rule.sCriteria, bind);
    // The adapters keep references into `result`, so what goes wrong during the run lands there
    // without being copied.
    BenchQueries queries(connection_, result.errors, bind);
    BenchReports reports(result.errors, result.warnings, result.rows);
    AlertRun run(queries, reports);
    {
        RolledBack transaction(connection_, result.errors, reports);
        if (!transaction.began()) return result;
        // Run as typed: the type only decides whether the panel would run it (warned above).
        const AlertRule runnable{rule.lSeqn, rule.sCriteria, QString(), QStringLiteral("SQL")};
        // Started after the transaction was opened and read before it is rolled back, so the time
        // covers the rule run alone.
        QElapsedTimer timer;
        timer.start();
        run.RunAlertRules({runnable}, id, authId);
        result.elapsedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    result.cancelled = reports.cancelled();
    // Sorting comes before copying, so that the result lists the alerts in rank order.
    run.SortAlerts();
    for (int i = 0; i < run.alertCount(); ++i) result.alerts.push_back(run.alert(i));
    result.pageText = page::moreText(1, run.alertCount());
    return result;
}

// Times the stored rules one by one, each with its own error list and its own transaction, so that
// one rule's rolled-back writes do not influence the next. Failures in reading the rules go to
// `errors`, those of a rule to its own timing.
std::vector<RuleTiming> RuleBench::testAll(const QString& id, const QString& authId,
                                           QStringList& errors) {
    std::vector<RuleTiming> timings;
    std::vector<AlertRule> rules;
    {
        // Used for reading the rules only; the warnings and rows gathered here are dropped with
        // the block.
        QStringList readErrors, warnings;
        std::vector<RowTrace> rows;
        BenchQueries queries(connection_, readErrors, false);
        BenchReports reports(readErrors, warnings, rows);
        rules = RuleStore(queries, reports).ReadAlertRules();
        errors << readErrors;
    }
    // Read once, so that all rules are timed under the same setting.
    const bool bind = binding();
    for (const AlertRule& rule : rules) {
        if (!RuleStore::isRunnableType(rule.sAlertType)) continue;
        RuleTiming timing;
        timing.rule = rule;
        QStringList warnings;
        std::vector<RowTrace> rows;
        BenchQueries queries(connection_, timing.errors, bind);
        BenchReports reports(timing.errors, warnings, rows);
        AlertRun run(queries, reports);
        {
            RolledBack transaction(connection_, timing.errors, reports);
            // If the transaction did not begin, the rule is not run but still gets an entry, which
            // carries the error.
            if (transaction.began()) {
                QElapsedTimer timer;
                timer.start();
                run.RunAlertRules({rule}, id, authId);
                timing.elapsedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            }
        }
        timing.rows = static_cast<int>(rows.size());
        timing.cancelled = reports.cancelled();
        // Moved only after the guard's scope has closed, because its destructor may still write to
        // timing.errors.
        timings.push_back(std::move(timing));
    }
    // Slowest first; rules with equal times keep the order in which they were read.
    std::stable_sort(timings.begin(), timings.end(), [](const RuleTiming& a, const RuleTiming& b) {
        return a.elapsedMs > b.elapsedMs;
    });
    return timings;
}

const QString RuleBench::kCancelledText = QStringLiteral(
    "The rule was cancelled before it ended (Escape, Stop or the time limit); what it did was "
    "rolled back.");

// Rounding to whole microseconds before the comparison avoids a text of 1000 µs: 0.25 ms gives
// "250 µs", while 0.9996 ms rounds to 1000 and is shown as "1.00 ms".
QString RuleBench::durationText(double ms) {
    const double us = std::round(ms * 1000.0);
    if (us < 1000.0) return QString::number(us, 'f', 0) + QStringLiteral(" \u00b5s");
    return QString::number(ms, 'f', 2) + QStringLiteral(" ms");
}

// Number 0 stands for the draft being edited.
QString RuleBench::ruleName(std::int32_t seqn) {
    return seqn == 0 ? QStringLiteral("the rule in the form") : QStringLiteral("rule %1").arg(seqn);
}

// Finds the line an error message refers to, either by line number or by character position. A
// line number wins: if it is out of range the position is not tried. The result is empty when the
// message names neither, or a place outside the statement.
QString RuleBench::pointedLine(const QString& message, const QString& sql) {
    static const QRegularExpression kLine(QStringLiteral("\\bline (\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kPosition(QStringLiteral("\\b(?:at character|position) (\\d+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = sql.split(QLatin1Char('\n'));
    qsizetype number = 0;
    if (const auto m = kLine.match(message); m.hasMatch()) {
        // A number too large to convert becomes 0 and is turned away by the range check below.
        number = m.captured(1).toLongLong();
    } else if (const auto p = kPosition.match(message); p.hasMatch()) {
        const qsizetype offset = p.captured(1).toLongLong();  // 1-based
        if (offset >= 1 && offset <= sql.size()) number = sql.left(offset - 1).count('\n') + 1;
    }
    if (number < 1 || number > lines.size()) return {};
    // The criteria text is filled in last, so a "%1" inside it is not taken for a place to fill.
    return QStringLiteral("Line %1 of the criteria: %2")
        .arg(number)
        .arg(lines.at(number - 1).trimmed());
}

}  // namespace kiv
