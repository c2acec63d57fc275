/*
 * Builds Qt mouse and key events by hand, marks them spontaneous and passes them synchronously to
 * QApplication's notify. Held buttons and the last timestamp live in per-thread variables shared
 * by all calls, so a press must be followed by its release or the button stays held in later
 * events. Handlers run inside each call and may delete the widget, which is why keyClick checks it
 * between deliveries.
 */
#include "SyntheticInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>

// Qt lets this one class mark an event as coming from the window system (QEvent names it a
// friend); Qt's own test library uses the same door.
class QSpontaneKeyEvent {
  public:
    static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

// QtGui's entry that offers a key press to the shortcuts (menus' mnemonics, QShortcut) before
// the widget sees it, as a key from the window system is.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace SyntheticInput {
namespace {

thread_local Qt::MouseButtons heldButtons;
// A counter, not a clock: it goes up by one for each event, so timestamps stay in order on this
// thread.
thread_local ulong lastTimestamp = 0;

void deliverKey(QWidget& widget, bool press, int key, Qt::KeyboardModifiers modifiers,
                const QString& text) {
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text);
    event.setTimestamp(++lastTimestamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // When a shortcut takes the key, the widget gets no KeyPress, though keyClick still sends the
    // release if the widget survives. Releases are not offered to shortcuts.
    if (press &&
        qt_sendShortcutOverrideEvent(&widget, event.timestamp(), key, modifiers, text, false, 1))
        return;
    QApplication::instance()->notify(&widget, &event);
}

struct ModifierKey {
    Qt::KeyboardModifier modifier;
    int key;
};
constexpr ModifierKey modifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                        {Qt::ControlModifier, Qt::Key_Control},
                                        {Qt::AltModifier, Qt::Key_Alt},
                                        {Qt::MetaModifier, Qt::Key_Meta}};

}  // namespace

// The held buttons are updated before the event is built, because Qt expects a press to list its
// own button as held and a release to leave it out.
void mouse(QWidget& widget, Mouse action, Qt::MouseButton button, QPoint pos) {
    QEvent::Type type = QEvent::MouseButtonPress;
    switch (action) {
        case Mouse::Press:
            heldButtons.setFlag(button, true);
            break;
        case Mouse::Release:
            heldButtons.setFlag(button, false);
            type = QEvent::MouseButtonRelease;
            break;
        case Mouse::DoubleClick:
            heldButtons.setFlag(button, true);
            type = QEvent::MouseButtonDblClick;
            break;
    }
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, heldButtons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    // With an interval of 400, a first press gets 1, its release 2, and the next press 403, too
    // late to pair with the first.
    event.setTimestamp(++lastTimestamp);
    // A later press is no double click of this one.
    if (action == Mouse::Release) lastTimestamp += QApplication::doubleClickInterval();
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&widget, &event);
}

void keyClick(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QPointer<QWidget> alive(&widget);
    Qt::KeyboardModifiers held;
    // For Shift and Ctrl, Shift goes down with no modifiers and Ctrl with Shift held. The releases
    // run backwards: Ctrl goes up with both still reported, then Shift with only itself.
    for (const ModifierKey& m : modifierKeys) {
        if (!(modifiers & m.modifier)) continue;
        if (!alive) return;
        deliverKey(widget, true, m.key, held, QString());
        held |= m.modifier;
    }
    if (alive) deliverKey(widget, true, key, modifiers, text);
    if (alive) deliverKey(widget, false, key, modifiers, text);
    for (auto m = std::rbegin(modifierKeys); m != std::rend(modifierKeys); ++m) {
        if (!(modifiers & m->modifier)) continue;
        if (!alive) return;
        deliverKey(widget, false, m->key, held, QString());
        held &= ~m->modifier;
    }
}

QString keyText(int key) {
    // Letter key codes equal the upper-case characters, so Key_A (0x41) has to be lowered to give
    // "a"; digits and signs stay as they are.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(key)).toLower();
    switch (key) {
        case Qt::Key_Tab:
            return QStringLiteral("\t");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        case Qt::Key_Escape:
            return QString(QChar(0x1b));
        case Qt::Key_Delete:
            return QString(QChar(0x7f));
        default:
            return QString();
    }
}

}  // namespace SyntheticInput
