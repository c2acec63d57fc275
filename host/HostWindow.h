#pragma once
// The interactive host: a main window with a record chooser, and the control docked beside it.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "ControlHost.h"
#include "SessionValues.h"

class QComboBox;
class QDockWidget;

class HostWindow : public QMainWindow {
    Q_OBJECT
  public:
    HostWindow(ControlHost& host, SessionValues& values, const QStringList& records);
    // Destroys the docked control while the window is still whole: its end raises events.
    ~HostWindow() override;

    // Creates the control, docks it and calls XtenderInit; false (after telling the user) when
    // the control cannot be created.
    bool openControl(const QString& classId);
    // Creates the control in a window of its own beside the docked one, with the same session
    // values, and calls XtenderInit; the window closes when the control asks to be closed. False
    // (after telling the user) when the control cannot be created.
    bool openWindow(const QString& classId);

  private:
    void chooseRecord(const QString& id);
    void showTitle(plat::ActiveControl* control, const QString& title);
    void closeControl(plat::ActiveControl* control);
    QWidget* windowOf(plat::ActiveControl* control) const;

    ControlHost& host_;
    SessionValues& values_;
    QComboBox* records_ = nullptr;
    QPointer<QDockWidget> dock_;
    std::vector<QPointer<QWidget>> windows_;  // the windows openWindow made, while they live
};
