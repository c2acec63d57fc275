/*
 * Keeps events as JSON objects in the order they arrive and turns them into text. Desktop events
 * come in through the listener that follow() sets, are translated by desktopEvent() and then take
 * the same path through add() as events added directly. line() formats one event, both for the
 * echo to standard error and for document(), which leaves the list as it is.
 */
#include "EventLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

using Desktop = plat::RecordingDesktopServices;

void EventLog::add(const QJsonObject& event) {
    events_.push_back(event);
    if (echo_) {
        std::fprintf(stderr, "kiv-host: %s\n", line(event).constData());
    }
}

void EventLog::follow(Desktop& desktop) {
    // The listener holds a bare pointer to this log, so the log must stay alive and in place for
    // as long as the desktop can report events.
    desktop.setListener([this](const Desktop::Event& e) { add(desktopEvent(e)); });
}

QByteArray EventLog::line(const QJsonObject& event) {
    // "event" leads, so that a reader sees at once what happened; JSON objects sort the rest.
    QJsonObject rest = event;
    // take() removes the kind from the copy, so that it is not written twice; the caller's event
    // keeps it.
    const QJsonValue kind = rest.take(QStringLiteral("event"));
    // Two JSON objects are spliced as text. For a "set" clipboard event the head is
    // {"event":"Clipboard" without its closing brace, and the tail {"action":"set","text":"a"}
    // loses its opening one; a comma joins them. A beep has nothing left over, so its head just
    // gets the brace back.
    const QByteArray head =
        QJsonDocument(QJsonObject{{"event", kind}}).toJson(QJsonDocument::Compact).chopped(1);
    const QByteArray tail = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    return rest.isEmpty() ? head + '}' : head + ',' + tail.mid(1);
}

QByteArray EventLog::document() const {
    QByteArray out = "{\"events\": [";
    for (size_t i = 0; i < events_.size(); ++i) {
        // The separator goes before each event, so no comma trails the last one; an empty log
        // gives {"events": []} on one line.
        out += i == 0 ? "\n  " : ",\n  ";
        out += line(events_[i]);
    }
    out += events_.empty() ? "]}\n" : "\n]}\n";
    return out;
}

QJsonObject EventLog::desktopEvent(const Desktop::Event& e) {
    using Kind = Desktop::Event::Kind;
    switch (e.kind) {
        case Kind::MessageBox:
            return {{"event", "MessageBox"},
                    {"text", e.text},
                    {"title", e.title},
                    {"buttons", Desktop::buttonsName(e.buttons)},
                    {"icon", Desktop::iconName(e.icon)},
                    {"answer", Desktop::answerName(e.answer)}};
        case Kind::PopupMenu: {
            QJsonArray entries;
            for (const plat::MenuEntry& entry : e.entries)
                entries.append(QJsonObject{{"caption", entry.caption}, {"enabled", entry.enabled}});
            // A menu left without a choice is written as null, so that "choice" is present either
            // way.
            return {{"event", "PopupMenu"},
                    {"entries", entries},
                    {"choice", e.choice ? QJsonValue(*e.choice) : QJsonValue(QJsonValue::Null)}};
        }
        case Kind::ClipboardClear:
            return {{"event", "Clipboard"}, {"action", "clear"}, {"text", ""}};
        case Kind::ClipboardSet:
            return {{"event", "Clipboard"}, {"action", "set"}, {"text", e.text}};
        case Kind::Beep:
            return {{"event", "Beep"}};
        case Kind::ShellOpen:
            return {{"event", "ShellOpen"},
                    {"operation", e.operation},
                    {"file", e.file},
                    {"parameters", e.parameters},
                    {"directory", e.directory},
                    {"show", e.show},
                    {"result", static_cast<qint64>(e.result)}};
    }
    return {};
}

QJsonValue EventLog::toJson(const plat::Value& value) {
    switch (value.type()) {
        case plat::Value::Type::Null:
            return QJsonValue(QJsonValue::Null);
        case plat::Value::Type::Bool:
            return value.toBool();
        case plat::Value::Type::Int:
            // The number passes through a double, which is exact for whole numbers up to 2^53 in
            // size.
            return static_cast<qint64>(value.toDouble());
        case plat::Value::Type::Double:
            return value.toDouble();
        case plat::Value::Type::Text:
            return value.toText();
        case plat::Value::Type::Object:
            // An automation object has no text of its own; the dump says only that one is there.
            return value.toObject() ? QJsonValue(QStringLiteral("(object)"))
                                    : QJsonValue(QJsonValue::Null);
    }
    return {};
}
