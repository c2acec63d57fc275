#pragma once
// The host side of the protocol: creates controls by class identity, answers their events
// (GetValue from the session values, SetWindowTitle, RegisterForNotice, CloseSelf), delivers
// "nNewId" when the user moves to another record, and closes controls that ask for it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "ControlSite.h"
#include "EventLog.h"
#include "SessionValues.h"
#include "platform/ActiveControl.h"
#include "platform/HostEventSink.h"

class ControlHost : public QObject, public plat::HostEventSink {
    Q_OBJECT
  public:
    static const QString kNewIdNotice;  // "nNewId"

    ControlHost(SessionValues& values, EventLog& log);
    ~ControlHost() override;

    // Loads the control's library and creates the control inside `parent`; it becomes the
    // current control. Null on failure, with the reason in `error`.
    plat::ActiveControl* create(const QString& classId, QWidget* parent, QString* error);
    // The control most recently created that is still open, or null.
    plat::ActiveControl* current() const;

    // The user moved to record `id`: it becomes "lvSession.CurrentId" and every control that
    // registered for "nNewId" hears of it.
    void moveToRecord(const QString& id);
    // Closes and destroys `control` now (its own end may still raise events).
    void destroy(plat::ActiveControl* control);
    // Destroys the controls that asked to be closed. Call it where no control code is running.
    void destroyClosed();
    // Whether `control` asked to be closed.
    bool closeRequested(const plat::ActiveControl* control) const;

    void controlEvent(plat::XtenderControl& source, int eventId,
                      std::vector<plat::Value>& args) override;

  signals:
    void windowTitleChanged(plat::ActiveControl* control, const QString& title);
    // Emitted once per control when it asks to be closed; the host destroys it later.
    void closeAsked(plat::ActiveControl* control);

  private:
    struct Hosted {
        QPointer<plat::ActiveControl> control;
        const void* identity = nullptr;  // the control's address, valid during its destruction
        std::unique_ptr<ControlSite> site;
        QStringList notices;
        bool closeRequested = false;
    };
    Hosted* find(const void* identity);
    const Hosted* find(const void* identity) const;

    SessionValues& values_;
    EventLog& log_;
    std::vector<std::unique_ptr<Hosted>> hosted_;
};
