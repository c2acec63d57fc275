#pragma once
// The panel's refresh: asks the host for the current record, decides whether the rules must run
// again (a new record, or a forced refresh), runs them under the rule-run watch, and has the page
// show the result with the record's overview text. A refresh asked for while the rules run or
// automate waits and takes over when they are done; one that starts while a page is being
// shown supersedes that page.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"
#include "kiv/rules/RuleDatabase.h"

class QObject;
class QWidget;

namespace kiv {

class AlertPageView;
class AlertRun;
class RuleStore;

class KIV_EXPORT RefreshCycle {
  public:
    // What the refresh asks of its host.
    struct Host {
        std::function<QString(const QString& field)> getValue;
        std::function<void(const QString& title)> setWindowTitle;
    };

    // `panel` is the control whose end stops a refresh; `page` shows the alerts; a press on
    // `cancel` (may be null) cancels a running rule. All must outlive the cycle.
    RefreshCycle(QObject& panel, AlertPageView& page, QWidget* cancel, Host host);
    ~RefreshCycle();
    RefreshCycle(const RefreshCycle&) = delete;
    RefreshCycle& operator=(const RefreshCycle&) = delete;

    // Brings the display up to date for the host's current record; the rules run again only for
    // a record other than the last one or when `force` is set.
    void RefreshAlerts(bool force);
    // The database part for record `id`: reads and runs the rules, orders the alerts and
    // automates them (the display is left as it is).
    void RefreshItems(const QString& id);
    // The record's overview text, from the overview procedure; empty when it gives no row.
    static QString OverviewText(const QString& id);

    // The alerts of the last rule run.
    const AlertRun& alerts() const { return *run_; }
    // The record the rules last ran for.
    const QString& lastId() const { return sLastId_; }

    // The version text of the no-record notice ("KIV Version 2.02.0000").
    static QString versionText();

  private:
    class Reports;
    QObject& panel_;
    AlertPageView& page_;
    QWidget* cancel_;
    Host host_;
    SharedConnectionQueries queries_;
    std::unique_ptr<Reports> reports_;
    std::unique_ptr<AlertRun> run_;
    std::unique_ptr<RuleStore> store_;
    QString sLastId_;

    // Re-entrancy: a refresh asked for while the rules run or automate waits until they are
    // done; a refresh that starts while a page is being shown supersedes that page.
    bool inRefreshItems_ = false;
    std::vector<AlertRule> spareRules_;  // the rule list's memory between refreshes
    bool refreshPending_ = false;
    bool pendingForce_ = false;
    unsigned displayGeneration_ = 0;
};

}  // namespace kiv
