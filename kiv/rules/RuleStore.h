#pragma once
// The rule table (tkiv_AlertDefinitions) and the output table (tkiv_AlertOutput): every
// statement the product runs on them, the one declaration of which rules the panel runs, and
// the reading of a group's enabled rules.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"

namespace kiv {

class RuleDatabase;
class RunReports;

// A rule definition as the editor writes it.
struct RuleDefinition {
    QString sCriteria;
    QString sDescription;
    QString sName;  // ALERT_ID
    QString sAlertType;
    QString sRuleGroup;
    bool enabled = true;
};

class KIV_EXPORT RuleStore {
  public:
    // Which rules the panel runs: enabled ones of the blank group (the desktop's; any other
    // group is for other front ends) whose type is runnable.
    static inline const QString kPanelGroup{};
    // Whether rules of this type run at all ("SQL" and "SQLSilent", exactly).
    static bool isRunnableType(const QString& type);
    // Whether a rule of this group is the panel's: blank once spaces are trimmed.
    static bool isPanelGroup(const QString& group);

    // The enabled rules of `group`, in the table's order.
    static QString readRulesSql(const QString& group);
    // The output rows this connection wrote, deleted before a run and read after its rules.
    // The delete only writes when there are rows: a run whose rules only read never waits for
    // another session's write lock.
    static const QString kDeleteOutputSql;
    static const QString kReadOutputSql;

    // The editor's statements: the list of every rule by group, one rule by SEQN (every column
    // in the table's order), a change, a new rule followed by its SEQN, a deletion.
    static const QString kListSql;
    static QString readRuleSql(qint64 seqn);
    static QString updateSql(qint64 seqn, const RuleDefinition& rule);
    static QString insertSql(const RuleDefinition& rule);
    static QString deleteSql(qint64 seqn);
    // An item's "disable this alert": the rule is no longer enabled.
    static QString disableSql(std::int32_t seqn);

    // `database` and `reports` must outlive the store.
    RuleStore(RuleDatabase& database, RunReports& reports);
    RuleStore(const RuleStore&) = delete;
    RuleStore& operator=(const RuleStore&) = delete;

    // The enabled rules of `group` into `rules`, whose memory is used again; failures go to the
    // reports as statements of "KIV.ctlKIV.ReadAlertRules", and a failed query yields no rules.
    void ReadAlertRules(std::vector<AlertRule>& rules, const QString& group = kPanelGroup);
    std::vector<AlertRule> ReadAlertRules(const QString& group = kPanelGroup);

  private:
    RuleDatabase& database_;
    RunReports& reports_;
};

}  // namespace kiv
