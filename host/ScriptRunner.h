#pragma once
// Script mode: performs a script's lines on controls hosted offscreen and records what happens
// in the event log.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ControlHost.h"
#include "EventLog.h"
#include "SessionValues.h"
#include "platform/RecordingDesktopServices.h"

class ScriptRunner {
  public:
    ScriptRunner(ControlHost& host, SessionValues& values, plat::RecordingDesktopServices& desktop,
                 EventLog& log, QString defaultClassId);
    ~ScriptRunner();

    // Runs the lines in order. A control's error ends only the line (an "Error" event); a line
    // the runner cannot carry out ends the script: false, with the reason in error().
    bool run(const QStringList& lines);
    const QString& error() const { return error_; }

    // The control that lines act on: the current one, else the last one created.
    plat::ActiveControl* lastControl() const;

  private:
    void perform(const QStringList& words);
    // Performs the first waiting `busy` line when the busy cursor shows (called as the host
    // lets events run, e.g. from a running rule's watch).
    void performBusyLine();
    plat::ActiveControl& control();
    void createControl(const QString& classId);
    QWidget& element(const QString& path);

    ControlHost& host_;
    SessionValues& values_;
    plat::RecordingDesktopServices& desktop_;
    EventLog& log_;
    QString defaultClassId_;
    bool created_ = false;
    int lineNumber_ = 0;
    QString error_;
    std::vector<std::unique_ptr<QWidget>> frames_;
    std::deque<QStringList> busyLines_;  // lines to perform while the busy cursor shows
    bool inBusyLine_ = false;
    QString busyError_;  // why a busy line could not be carried out
    QPointer<plat::ActiveControl> last_;
};
