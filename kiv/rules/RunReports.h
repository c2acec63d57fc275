#pragma once
// Where a run's failures and findings go: the panel turns them into boxes, the bench into its
// lists, the service into its answer.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"
#include "kivdetail/item/AlertOutput.h"
#include "platform/RuntimeError.h"
#include "platform/Value.h"

namespace kiv {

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

}  // namespace kiv
