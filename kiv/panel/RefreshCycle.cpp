#include "RefreshCycle.h"

#include <QPointer>

#include "ProductVersion.h"
#include "kiv/data/QuietWhileAway.h"
#include "kiv/data/modSubroutines.h"
#include "kiv/panel/AlertPageView.h"
#include "kiv/panel/MessageBoxReports.h"
#include "kiv/rules/AlertRun.h"
#include "kiv/rules/RuleStore.h"
#include "kiv/runwatch/RuleRunWatch.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kiv {

using plat::Procedure;

namespace {

const QString kNoRecord = QStringLiteral("No current iMIS record");
constexpr int kNoticeIcon = 49;
// The notice while the database cannot be reached: the stop sign at the head of the library.
const QString kDatabaseAway = QStringLiteral("Database not reachable");
constexpr int kAwayIcon = 1;

QString awayDescription() {
    return QStringLiteral("KIV cannot reach its database:") + plat::kLineBreak +
           modSubroutines::DatabaseAwayReason() + plat::kLineBreak +
           QStringLiteral("The alerts show again once the database is back.");
}

}  // namespace

// The runner's reports: message boxes, and a reset slot hides the icon box of its place.
class RefreshCycle::Reports : public MessageBoxReports {
  public:
    explicit Reports(AlertPageView& page) : page_(page) {}
    void slotCleared(int slot) override { page_.hideIcon(slot); }

  private:
    AlertPageView& page_;
};

RefreshCycle::RefreshCycle(QObject& panel, AlertPageView& page, QWidget* cancel, Host host)
    : panel_(panel),
      page_(page),
      cancel_(cancel),
      host_(std::move(host)),
      reports_(std::make_unique<Reports>(page)),
      run_(std::make_unique<AlertRun>(queries_, *reports_)),
      store_(std::make_unique<RuleStore>(queries_, *reports_)) {}

RefreshCycle::~RefreshCycle() = default;

QString RefreshCycle::versionText() {
    return QStringLiteral("KIV Version %1.%2.%3")
        .arg(NORVALE_VERSION_MAJOR)
        .arg(NORVALE_VERSION_MINOR, 2, 10, QLatin1Char('0'))
        .arg(NORVALE_VERSION_PATCH, 4, 10, QLatin1Char('0'));
}

void RefreshCycle::RefreshAlerts(bool force) {
    // The rules are running or automating: the table is being rebuilt, so the refresh waits
    // until that is done (the running refresh takes it over below).
    if (inRefreshItems_) {
        refreshPending_ = true;
        pendingForce_ = pendingForce_ || force;
        return;
    }
    const unsigned generation = ++displayGeneration_;
    // While the database stays away, a refresh after the first says nothing: the notice shows.
    const modSubroutines::QuietWhileAway quiet;
    // The panel, and this cycle with it, may be gone after anything that lets events run.
    QPointer<QObject> self(&panel_);
    Procedure proc(QStringLiteral("KIV.ctlKIV.RefreshAlerts"));

    proc(100, [&] { page_.clear(); });
    QString id;
    proc(110, [&] { id = host_.getValue(QStringLiteral("lvSession.CurrentId")); });
    if (!self) return;

    QString title;
    if (!id.isEmpty()) {
        proc(120, [&] { title = QStringLiteral("ID ") + id; });
        bool reran = false;
        proc(130, [&] {
            if (id != sLastId_ || force) {
                RefreshItems(id);
                reran = true;
            }
        });
        if (!self) return;
        if (reran) proc(140, [&] { sLastId_ = id; });
        // A refresh asked for while the rules ran takes over from here.
        if (refreshPending_) {
            const bool pendingForce = pendingForce_;
            refreshPending_ = false;
            pendingForce_ = false;
            RefreshAlerts(pendingForce);
            return;
        }
        const auto current = [&] { return self && generation == displayGeneration_; };
        if (!page_.show(proc, *run_, current)) return;
        if (modSubroutines::DatabaseAway()) {
            // In place of the alerts, why there are none; the rules run again on the next
            // refresh, and show once the database is back.
            sLastId_.clear();
            page_.showNotice(proc, 310, kDatabaseAway, awayDescription(), kAwayIcon);
            proc(400, [&] { page_.setOverview(QStringLiteral("...")); });
        } else {
            QString text;
            const bool fetched = proc(290, [&] { text = OverviewText(id); });
            if (!current()) return;
            if (fetched) proc(300, [&] { page_.setOverview(text); });
        }
    } else {
        page_.showNotice(proc, 310, kNoRecord, versionText(), kNoticeIcon);
        proc(390, [&] { title = QStringLiteral("No current ID"); });
        proc(400, [&] { page_.setOverview(QStringLiteral("...")); });
    }
    proc(410, [&] { host_.setWindowTitle(title); });
}

QString RefreshCycle::OverviewText(const QString& id) {
    const QString user = modSubroutines::sAuthID();
    // Bound as the rules' values are, so that the statement is compiled once for every record.
    if (SharedConnectionQueries().bindsRecordValues())
        return modSubroutines::Exec_SQL_SP_String(modSubroutines::BoundOverviewStatement(),
                                                  {id, user}, modSubroutines::kOverviewProcedure);
    return modSubroutines::Exec_SQL_SP_String(modSubroutines::OverviewStatement(id, user),
                                              modSubroutines::kOverviewProcedure);
}

void RefreshCycle::RefreshItems(const QString& id) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.RefreshItems"));
    inRefreshItems_ = true;
    // What the run changes on the page (icon boxes of emptied slots, the automating item)
    // shows with the page, or when events run first.
    page_.holdDisplay();
    // The list's memory is the last refresh's: thousands of rules are no fresh allocation.
    std::vector<AlertRule> rules;
    rules.swap(spareRules_);
    // While the database is away, one try to reach it again decides whether the rules run.
    if (modSubroutines::DatabaseAway() && !modSubroutines::SharedConnection(true)) {
        run_->setAlerts({});
        inRefreshItems_ = false;
        rules.swap(spareRules_);
        return;
    }
    const unsigned long awayFailures = modSubroutines::DatabaseAwayFailures();
    proc(100, [&] { store_->ReadAlertRules(rules); });
    const int limit = RuleRunWatch::ruleTimeLimit();
    // The panel's own statements too (clearing its rows, an item's action, switching a rule
    // off) wait for another session's lock no longer than a rule may run.
    modSubroutines::BoundLockWait(limit);
    proc(110, [&] {
        // Escape or a press on Refresh cancels the running rule; the others go on.
        const RuleRunWatch watch(RuleRunWatch::sharedConnection(), limit, cancel_);
        run_->RunAlertRules(rules, id, modSubroutines::sAuthID());
    });
    // A run whose statements all reached the database ends its absence; rows of a run the
    // database left half-way are not shown: the notice says why.
    modSubroutines::DatabaseReachedUnlessFailedSince(awayFailures);
    if (modSubroutines::DatabaseAway()) run_->setAlerts({});
    proc(120, [&] { run_->SortAlerts(); });
    proc(130, [&] { page_.automate(*run_); });
    inRefreshItems_ = false;
    rules.swap(spareRules_);
}

}  // namespace kiv
