#pragma once
// The alert panel: beside the host's current record it runs the enabled alert rules, orders the
// alerts by rank, shows them five at a time with their icons, automates new alerts and offers
// the items the database services they call back by name.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/panel/AlertPage.h"
#include "kiv/rules/AlertRule.h"
#include "kiv/rules/AlertRun.h"
#include "kiv/rules/RuleStore.h"
#include "kivdetail/item/AlertOutput.h"
#include "platform/XtenderControl.h"
#include "platform/db/RowSet.h"

class QLabel;
class QPushButton;

namespace kivdetail {
class ctlAlertDetail;
}

namespace kiv {

class IconPictureBox;
class UpDownControl;

class KIV_EXPORT ctlKIV : public plat::XtenderControl {
    Q_OBJECT
  public:
    static constexpr int kSlots = AlertRun::kSlots;  // alert slots 0 to 100
    static constexpr int kShown = page::kShown;      // places 0 to 4 shown
    static constexpr int kItems = kShown + 1;        // and place 5, which automates

    explicit ctlKIV(QWidget* parent = nullptr);
    ~ctlKIV() override;

    // Host protocol.
    void XtenderInit() override;
    void NotifyListener(const QString& noticeName, const QString& arg1, const QString& arg2,
                        const QString& arg3, const QString& arg4) override;

    // Services for the items and for hosts.
    void DoActionSQL(const QString& psRunCommand);
    QString FetchTaskCentreServerAlias(const QString& psServerAlias);
    void DisableAlert(const plat::Value& pvSEQN);

    // Refresh cycle.
    void RefreshAlerts(bool force);
    // The refresh's part that reaches the database for record `id`: reads and runs the rules,
    // orders the alerts and automates them (the display is left as it is).
    void RefreshItems(const QString& id);
    // The record's overview text, from the overview procedure; empty when it gives no row.
    static QString OverviewText(const QString& id);

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

    // State, for the host's dump and for tests.
    int alertCount() const { return run_->alertCount(); }
    const kivdetail::AlertOutput& alert(int slot) const { return run_->alert(slot); }
    int firstShown() const { return iFirstShown_; }
    const QString& lastId() const { return sLastId_; }
    // "4" or "10", as SetVisualMode chose it; empty before.
    const QString& visualMode() const { return sVisualMode_; }
    kivdetail::ctlAlertDetail* detail(int place) const { return detDetail_.at(place); }
    IconPictureBox* alertIcon(int place) const { return picAlertIcon_.at(place); }
    UpDownControl* scrollAlerts() const { return udScrollAlerts_; }
    QPushButton* refreshButton() const { return cmdRefresh_; }
    QLabel* moreLabel() const { return lblMore_; }
    QLabel* fixedTextLabel() const { return lblFixedText_; }

    // The single-instance flags and the host user's level: see PanelSession.

    // The version text of the no-record notice ("KIV Version 2.02.0000").
    static QString versionText();

    // Used by the refresh and exposed for tests; the rule logic is the runner's.
    // The enabled rules into `rules`, whose memory is used again.
    void ReadAlertRules(std::vector<AlertRule>& rules);
    void RunAlertRules(const std::vector<AlertRule>& rules, const QString& id);
    void SortAlerts();
    void AlertAutomation();
    // Sets slot contents directly (tests of ordering, paging and automation).
    void setAlerts(const std::vector<kivdetail::AlertOutput>& alerts);
    // The criteria text with its placeholders filled in.
    static QString FillPlaceholders(const QString& criteria, const QString& id,
                                    const QString& authId);

    void udScrollAlerts_DownClick();
    void udScrollAlerts_UpClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildForm();
    void Shared_Initialize();
    void SetVisualMode();
    void UserControl_Terminate();
    void UserControl_Resize();
    // Returns false when a nested refresh took over the display.
    bool ShowPage(unsigned generation);
    void cmdRefresh_MouseDown(Qt::MouseButton button);
    void lblFixedText_DblClick();

    // The rules run through the shared connection's query helpers and report in message
    // boxes; a reset slot hides the icon box of its place.
    class Reports;
    SharedConnectionQueries queries_;
    std::unique_ptr<Reports> reports_;
    std::unique_ptr<AlertRun> run_;
    std::unique_ptr<RuleStore> store_;
    int iFirstShown_ = 0;
    QString sLastId_;
    QString sVisualMode_;
    bool started_ = false;  // XtenderInit ran

    // Re-entrancy: a refresh asked for while the rules run or automate waits until they are
    // done; a refresh that starts while a page is being shown supersedes that page.
    bool inRefreshItems_ = false;
    std::vector<AlertRule> spareRules_;  // the rule list's memory between refreshes
    bool refreshPending_ = false;
    bool pendingForce_ = false;
    unsigned displayGeneration_ = 0;

    std::array<kivdetail::ctlAlertDetail*, kItems> detDetail_{};
    std::array<IconPictureBox*, kShown> picAlertIcon_{};
    UpDownControl* udScrollAlerts_ = nullptr;
    QPushButton* cmdRefresh_ = nullptr;
    QLabel* lblMore_ = nullptr;
    QLabel* lblFixedText_ = nullptr;
};

}  // namespace kiv
