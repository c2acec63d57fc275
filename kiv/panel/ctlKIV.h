#pragma once
// The alert panel: beside the host's current record it runs the enabled alert rules, orders the
// alerts by rank, shows them five at a time with their icons, automates new alerts and offers
// the items the database services they call back by name. The control speaks the host protocol
// and answers by name; its refresh (RefreshCycle) and its page (AlertPageView) are parts of
// their own, its session with the host is PanelSession.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRun.h"
#include "kivdetail/item/AlertOutput.h"
#include "platform/XtenderControl.h"

class QPushButton;

namespace kiv {

class AlertPageView;
class RefreshCycle;

class KIV_EXPORT ctlKIV : public plat::XtenderControl {
    Q_OBJECT
  public:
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

    // Brings the display up to date for the host's current record; the rules run again only
    // for a record other than the last one or when `force` is set.
    void RefreshAlerts(bool force);
    // The refresh's part that reaches the database for record `id`: reads and runs the rules,
    // orders the alerts and automates them (the display is left as it is).
    void RefreshItems(const QString& id);

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

    // State, also readable by name (AlertCount, FirstShown, LastId, VisualMode).
    int alertCount() const;
    // The alert in `slot` (0 to 100) of the last rule run, in rank order.
    const kivdetail::AlertOutput& alert(int slot) const;
    int firstShown() const;
    const QString& lastId() const;
    // "4" or "10", the look chosen from the host's version at start-up; empty before.
    const QString& visualMode() const { return sVisualMode_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Shared_Initialize();
    // Chooses the look from the host's version and, for hosts that run several panels on one
    // thread, turns the single-instance guard off.
    void AdaptToHostVersion();
    void UserControl_Terminate();
    void cmdRefresh_MouseDown(Qt::MouseButton button);

    QPushButton* cmdRefresh_ = nullptr;
    AlertPageView* page_ = nullptr;  // a child of the panel
    std::unique_ptr<RefreshCycle> refresh_;
    QString sVisualMode_;
    bool started_ = false;  // XtenderInit ran
};

}  // namespace kiv
