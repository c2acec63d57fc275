#pragma once
// Reading and running the alert rules for one record: the table of 101 alert slots, the
// placeholders of the criteria, the mapping of the rows a rule returns or writes to the output
// table, acceptance, the default tooltip, the order by rank and the choice of the alerts to
// automate. The panel runs it on the shared connection and shows its failures in message
// boxes; the rule test bench runs it inside a transaction and lists everything in its window.
// The rules it runs are read through the rule store (RuleStore.h).
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"
#include "kiv/rules/RuleDatabase.h"
#include "kiv/rules/RulePlaceholders.h"
#include "kiv/rules/RuleStore.h"
#include "kiv/rules/RunReports.h"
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

class KIV_EXPORT AlertRun {
  public:
    static constexpr int kSlots = 101;  // alert slots 0 to 100

    // `database` and `reports` must outlive the run.
    AlertRun(RuleDatabase& database, RunReports& reports);
    AlertRun(const AlertRun&) = delete;
    AlertRun& operator=(const AlertRun&) = delete;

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
    // The system parameter that switches binding off with "0" (absent, or anything else: on).
    static const QString kBindRecordValuesParameter;
    static bool bindingSwitchedOn(const QString& parameterValue);
    // The criteria text with its placeholders filled in.
    static QString FillPlaceholders(const QString& criteria, const QString& id,
                                    const QString& authId,
                                    const QString& url = RulePlaceholders::desktopUrl());

  private:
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
