#pragma once
// The ordered list of everything that happened between the host, its controls and the desktop,
// written as the JSON document {"events": [...]}.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <vector>

#include "platform/RecordingDesktopServices.h"
#include "platform/Value.h"

class EventLog {
  public:
    void add(const QJsonObject& event);
    // Records the desktop's boxes, menus, clipboard, beeps and shell opens in the same order.
    void follow(plat::RecordingDesktopServices& desktop);
    // Also writes each event as one line to standard error (interactive mode).
    void setEcho(bool echo) { echo_ = echo; }

    const std::vector<QJsonObject>& events() const { return events_; }
    // One event per line, so that the document reads and diffs well.
    QByteArray document() const;

    // One event as compact JSON, its "event" field first.
    static QByteArray line(const QJsonObject& event);
    static QJsonObject desktopEvent(const plat::RecordingDesktopServices::Event& event);
    static QJsonValue toJson(const plat::Value& value);

  private:
    std::vector<QJsonObject> events_;
    bool echo_ = false;
};
