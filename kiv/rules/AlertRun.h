#pragma once
// Reading and running the alert rules for one record: the table of 101 alert slots, the
// placeholders of the criteria, the mapping of the rows a rule returns or writes to the output
// table, acceptance, the default tooltip, the order by rank and the choice of the alerts to
// automate. The panel runs it on the shared connection and shows its failures in message
// boxes; the rule test bench runs it inside a transaction and lists everything in its window.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"
#include "kiv/rules/RulePlaceholders.h"
#include "kivdetail/item/AlertOutput.h"
#include "platform/RuntimeError.h"
#include "platform/Value.h"
#include "platform/db/RowSet.h"

namespace kivdetail {
struct AlertField;
}
namespace plat {
class Procedure;
}

namespace kiv {

// How a run reaches the database.
class KIV_EXPORT RuleDatabase {
  public:
    virtual ~RuleDatabase();
    // Runs a statement that returns nothing; a failure is reported by the implementation.
    virtual void execute(const QString& sql) = 0;
    // Opens a row set on its first row; after a failure, which the implementation reports, the
    // row set is not open.
    virtual plat::db::RowSet fetch(const QString& sql) = 0;
    // As execute, telling whether the statement ran (by default: always).
    virtual bool tryExecute(const QString& sql);
    // As fetch, for a rule's statement: one that was cancelled (by the user or by the time
    // limit) comes back not open and unreported, with `cancelled` set (by default: never).
    virtual plat::db::RowSet fetchRule(const QString& sql, bool& cancelled);
    // Whether a run should bind the record's values (fetchBoundRule) instead of writing them
    // into the rules' texts (by default: no).
    virtual bool bindsRecordValues();
    // As fetchRule, for a statement whose "?" markers stand for `values` in the order of the
    // text (see RulePlaceholders::bind). By default the database cannot bind: it fails.
    virtual plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                            bool& cancelled);
};

// The panel's way: the query helpers on the shared connection, which report in message boxes.
class KIV_EXPORT SharedConnectionQueries : public RuleDatabase {
  public:
    void execute(const QString& sql) override;
    plat::db::RowSet fetch(const QString& sql) override;
    bool tryExecute(const QString& sql) override;
    plat::db::RowSet fetchRule(const QString& sql, bool& cancelled) override;
    // When the shared connection takes parameters and the system parameter
    // "PEVO.KIV.BindRecordValues" is not "0".
    bool bindsRecordValues() override;
    plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                    bool& cancelled) override;
};

// One row as a run read it, for those who want to see why an alert appears or not.
struct RowTrace {
    bool outputTable = false;  // false: a row the rule returned
    std::int32_t lSeqn = 0;    // the rule's SEQN, or -1 for an output-table row
    QStringList columns;       // every column of the row, with its value as read
    std::vector<plat::Value> values;
    QStringList failures;          // "COLUMN: description" for each value that did not convert
    kivdetail::AlertOutput alert;  // the record as read, before acceptance
    bool accepted = false;
    QString dropReason;  // why a row was not accepted ("no keyword, no description")
};

// Where a run's failures and findings go.
class KIV_EXPORT RunReports {
  public:
    virtual ~RunReports();
    // Statement `line` of `procedure` ("KIV.ctlKIV.RunAlertRules") failed; the run goes on.
    virtual void failed(const QString& procedure, int line, const plat::RuntimeError& error) = 0;
    // The 101st alert was accepted: every slot is taken, later rows are dropped.
    virtual void tooManyAlerts() = 0;
    // Slot `slot` was reset.
    virtual void slotCleared(int slot);
    // Whether rowRead wants the rows (reading them costs time).
    virtual bool wantsRows() const;
    virtual void rowRead(const RowTrace& row);
    // A run of the rules starts and ends; failures in between may be held until its end.
    virtual void runStarted();
    virtual void runFinished();
    // The rule whose rows are read from now on (null: none, e.g. the output table's rows).
    virtual void ruleStarted(const AlertRule* rule);
    // The rule's statement was cancelled, by the user or by the time limit.
    virtual void ruleCancelled(const AlertRule& rule);
};

// The panel's reports: the standard error report and the limit warning in message boxes.
// Within a run, a failure that happens again (same rule, same statement, same error) is
// shown once, at the end of the run, with the number of times it happened.
class KIV_EXPORT MessageBoxReports : public RunReports {
  public:
    MessageBoxReports();
    ~MessageBoxReports() override;
    void failed(const QString& procedure, int line, const plat::RuntimeError& error) override;
    void tooManyAlerts() override;
    void runStarted() override;
    void runFinished() override;
    void ruleStarted(const AlertRule* rule) override;
    void ruleCancelled(const AlertRule& rule) override;

    // The box of a rule cancelled before it ended.
    static QString cancelledText(const AlertRule& rule);

  private:
    struct Held;
    std::vector<Held> held_;
    bool holding_ = false;
    std::int32_t rule_ = 0;  // SEQN of the running rule; 0 outside rules
};

class KIV_EXPORT AlertRun {
  public:
    static constexpr int kSlots = 101;  // alert slots 0 to 100

    // `database` and `reports` must outlive the run.
    AlertRun(RuleDatabase& database, RunReports& reports);
    AlertRun(const AlertRun&) = delete;
    AlertRun& operator=(const AlertRun&) = delete;

    // The enabled rules of rule group `group` (as the database compares it; empty: the
    // desktop's blank group), as the rule table holds them.
    std::vector<AlertRule> ReadAlertRules(const QString& group = QString());
    // The same into `rules`, whose memory is used again.
    void ReadAlertRules(std::vector<AlertRule>& rules, const QString& group = QString());
    // Replaces the alerts with those the rules of a runnable type produce for record `id`,
    // user `authId` and page `url` (the desktop's by default): the rows each returns, in rule
    // order, then the rows the rules wrote into the output table.
    void RunAlertRules(const std::vector<AlertRule>& rules, const QString& id,
                       const QString& authId, const QString& url = RulePlaceholders::desktopUrl());
    // Orders the slots by rank (0 counts as 32767), as an exchange sort does.
    void SortAlerts();

    int alertCount() const { return iAlertCount_; }
    const kivdetail::AlertOutput& alert(int slot) const { return aoAlerts_.at(slot); }
    // Sets slot contents directly (tests of ordering, paging and automation).
    void setAlerts(const std::vector<kivdetail::AlertOutput>& alerts);

    // Whether an alert asks to act by itself (pop up, copy, act or beep).
    static bool wantsAutomation(const kivdetail::AlertOutput& alert);
    // Whether rules of this type run at all ("SQL" and "SQLSilent", exactly).
    static bool isRunnableType(const QString& type);
    // The system parameter that switches binding off with "0" (absent, or anything else: on).
    static const QString kBindRecordValuesParameter;
    static bool bindingSwitchedOn(const QString& parameterValue);
    // The criteria text with its placeholders filled in.
    static QString FillPlaceholders(const QString& criteria, const QString& id,
                                    const QString& authId,
                                    const QString& url = RulePlaceholders::desktopUrl());
    // The query that reads the rules of a group (the group written as a string literal), the
    // desktop's, and the output-table statements of a run.
    static QString readRulesSql(const QString& group);
    static const QString kReadRulesSql;
    static const QString kDeleteOutputSql;
    static const QString kReadOutputSql;

  private:
    // FillPlaceholders with the ID, user and URL already written as string literals.
    static QString FillQuoted(const QString& criteria, const QString& qId, const QString& qUser,
                              const QString& qUrl);
    void ClearAlertDetails(int slot);
    // The same within a procedure of that name made once for many slots.
    void ClearAlertDetails(int slot, plat::Procedure& proc);
    // The alert fields that the columns of a rule's result fill, in column order (null: the
    // column is ignored), with the column names in upper case.
    struct DirectColumns {
        QStringList names;
        std::vector<const kivdetail::AlertField*> fields;
    };
    DirectColumns directColumns(const plat::db::RowSet& rs, int columns);
    void ReadDirectRow(const plat::db::RowSet& rs, const AlertRule& rule, const QString& id,
                       const DirectColumns& columns, RowTrace* trace);
    // The position of each output column in the output table's row set, in the order of the
    // alert fields that have one (-1: absent).
    static std::vector<int> outputColumns(const plat::db::RowSet& rs);
    void ReadOutputRow(const plat::db::RowSet& rs, const QString& id,
                       const std::vector<int>& columns, RowTrace* trace);
    static void DefaultTooltip(kivdetail::AlertOutput& slot);
    // Accepts the slot being filled, or clears it for the next row.
    void AcceptSlot(bool& warned, RowTrace* trace);
    static void traceColumns(const plat::db::RowSet& rs, RowTrace& trace);

    RuleDatabase& database_;
    RunReports& reports_;
    std::array<kivdetail::AlertOutput, kSlots> aoAlerts_{};
    int iAlertCount_ = 0;
    RulePlaceholders::Texts ruleTexts_;  // the criteria of the runs, each read once
};

}  // namespace kiv
