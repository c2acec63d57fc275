/*
 * Stands in for a desktop by turning calls into Events on one list, with replies taken from queues
 * that were filled beforehand. A reply is popped from the front of its queue as the call is made,
 * so a script must be queued before the call it is meant for, in call order. Message box, menu,
 * clipboard, beep and shell calls end in record(), which stores the event and then tells the
 * listener. Event pumping and the busy cursor leave no event and are followed by counters instead.
 */
#include "RecordingDesktopServices.h"

#include <QCoreApplication>

#include "RuntimeError.h"

namespace plat {

RecordingDesktopServices::RecordingDesktopServices() {
    previous_ = DesktopServices::install(this);
}

RecordingDesktopServices::~RecordingDesktopServices() {
    // Steps back only while this object is still the current one. If other services were installed
    // later and are still in place, putting previous_ back would displace them.
    if (&DesktopServices::current() == this) DesktopServices::install(previous_);
}

void RecordingDesktopServices::record(Event e) {
    events_.push_back(std::move(e));
    // The stored element is passed because e has been moved from. It lives in a vector, so a
    // listener must copy what it wants to keep: a later event can move the elements.
    if (listener_) listener_(events_.back());
}

std::vector<RecordingDesktopServices::Event> RecordingDesktopServices::messageBoxes() const {
    std::vector<Event> boxes;
    for (const Event& e : events_)
        if (e.kind == Event::Kind::MessageBox) boxes.push_back(e);
    return boxes;
}

std::vector<QString> RecordingDesktopServices::messageTexts() const {
    std::vector<QString> texts;
    for (const Event& e : events_)
        if (e.kind == Event::Kind::MessageBox) texts.push_back(e.text);
    return texts;
}

// Settings survive: the default shell result, opener, listener, hook, clipboard text and clipboard
// error. So does busyDepth_, because cursors still shown will be released by later calls.
void RecordingDesktopServices::clear() {
    events_.clear();
    answers_.clear();
    menuChoices_.clear();
    shellResults_.clear();
    processEventsCount_ = 0;
    busyCount_ = 0;
}

MsgAnswer RecordingDesktopServices::messageBox(const QString& text, const QString& title,
                                               MsgButtons buttons, MsgIcon icon) {
    MsgAnswer answer = buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::OK;
    // A queued answer is returned without a check against the buttons: No queued for an OK box
    // comes back as No.
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    Event e(Event::Kind::MessageBox);
    e.text = text;
    e.title = title;
    e.buttons = buttons;
    e.icon = icon;
    e.answer = answer;
    e.owner = BoxOwner::window();
    record(std::move(e));
    return answer;
}

int RecordingDesktopServices::popupMenu(const std::vector<MenuEntry>& entries) {
    // -1 stands for a dismissed menu. It is also the result when the scripted caption matches no
    // enabled entry; the caption is used up all the same and choice stays unset.
    int index = -1;
    Event e(Event::Kind::PopupMenu);
    e.entries = entries;
    e.owner = BoxOwner::window();
    if (!menuChoices_.empty()) {
        const QString want = menuChoices_.front();
        menuChoices_.pop_front();
        for (size_t i = 0; i < entries.size(); ++i) {
            // A disabled entry cannot be picked, as on a real menu.
            if (entries[i].caption == want && entries[i].enabled) {
                index = static_cast<int>(i);
                e.choice = want;
                break;
            }
        }
    }
    record(std::move(e));
    return index;
}

void RecordingDesktopServices::clipboardClear() {
    // The error is raised before the text changes and before anything is recorded, so a failed
    // call leaves no event.
    if (clipboardError_)
        throw RuntimeError(*clipboardError_, QStringLiteral("Can't open Clipboard"));
    clipboard_.clear();
    record(Event(Event::Kind::ClipboardClear));
}

void RecordingDesktopServices::clipboardSetText(const QString& text) {
    if (clipboardError_)
        throw RuntimeError(*clipboardError_, QStringLiteral("Can't open Clipboard"));
    clipboard_ = text;
    Event e(Event::Kind::ClipboardSet);
    e.text = text;
    record(std::move(e));
}

void RecordingDesktopServices::beep() {
    record(Event(Event::Kind::Beep));
}

long RecordingDesktopServices::shellOpen(const QString& operation, const QString& file,
                                         const QString& parameters, const QString& directory,
                                         int showMode) {
    long result = defaultShellResult_;
    // A queued result comes first and keeps the opener from being called, so nothing is really
    // opened then.
    if (!shellResults_.empty()) {
        result = shellResults_.front();
        shellResults_.pop_front();
    } else if (shellOpener_) {
        result = shellOpener_(operation, file, parameters, directory, showMode);
    }
    Event e(Event::Kind::ShellOpen);
    e.operation = operation;
    e.file = file;
    e.parameters = parameters;
    e.directory = directory;
    e.show = showMode;
    e.result = result;
    record(std::move(e));
    return result;
}

void RecordingDesktopServices::processEvents() {
    // Counted before any work runs, so a nested call made from an event or the hook adds its own
    // count on top.
    ++processEventsCount_;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (processHook_) processHook_();
}

void RecordingDesktopServices::setBusyCursor(bool busy) {
    // Depth follows nesting while the count only rises: true, true, false adds 1 to the depth and
    // 2 to the count. A surplus false at depth 0 is ignored, so the depth never goes negative.
    if (busy) {
        ++busyDepth_;
        ++busyCount_;
    } else if (busyDepth_ > 0) {
        --busyDepth_;
    }
}

QString RecordingDesktopServices::buttonsName(MsgButtons b) {
    return b == MsgButtons::YesNo ? QStringLiteral("YesNo") : QStringLiteral("OK");
}

QString RecordingDesktopServices::iconName(MsgIcon i) {
    switch (i) {
        case MsgIcon::None:
            return QStringLiteral("none");
        case MsgIcon::Information:
            return QStringLiteral("information");
        case MsgIcon::Exclamation:
            return QStringLiteral("exclamation");
        case MsgIcon::Critical:
            return QStringLiteral("critical");
        case MsgIcon::Question:
            return QStringLiteral("question");
    }
    return {};
}

QString RecordingDesktopServices::answerName(MsgAnswer a) {
    switch (a) {
        case MsgAnswer::OK:
            return QStringLiteral("OK");
        case MsgAnswer::Yes:
            return QStringLiteral("Yes");
        case MsgAnswer::No:
            return QStringLiteral("No");
    }
    return {};
}

}  // namespace plat
