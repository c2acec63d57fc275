#pragma once
// The interactive host: a main window with a record chooser, and the control docked beside it.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "ControlHost.h"
#include "ControlWindows.h"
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
    // The controls offered in windows of their own (menu "Controls" and the toolbar).
    ControlWindows& controlWindows() const { return *windows_; }

  private:
    void chooseRecord(const QString& id);
    void showTitle(plat::ActiveControl* control, const QString& title);
    void closeControl(plat::ActiveControl* control);

    ControlHost& host_;
    SessionValues& values_;
    QComboBox* records_ = nullptr;
    QPointer<QDockWidget> dock_;
    ControlWindows* windows_ = nullptr;
};
