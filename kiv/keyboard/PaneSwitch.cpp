/*
 * Takes F6 presses through an application-wide filter and moves the focus from one control to a
 * widget outside it. eventFilter() climbs from the focused widget to the innermost control that
 * has a switch, so of several nested switches one acts. leave() then walks the window's focus
 * chain, starting at the control.
 */
#include "PaneSwitch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kiv {

namespace {

// The TabFocus bit leaves out widgets that take the focus by click alone. One with a focus proxy
// is passed over because setFocus() on it would go to the proxy.
bool takesKeyboardFocus(const QWidget& w) {
    return w.isVisible() && w.isEnabled() && (w.focusPolicy() & Qt::TabFocus) && !w.focusProxy();
}

}  // namespace

PaneSwitch::PaneSwitch(QWidget& control) : QObject(&control), control_(&control) {}

PaneSwitch::~PaneSwitch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

PaneSwitch* PaneSwitch::enable(QWidget& control) {
    if (auto* existing = control.findChild<PaneSwitch*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* pane = new PaneSwitch(control);
    QCoreApplication::instance()->installEventFilter(pane);
    return pane;
}

bool PaneSwitch::leave(bool backwards) {
    if (!control_) return false;
    // The window's focus chain is a ring through every widget of the window; the control's own
    // widgets are passed over.
    QWidget* start = control_;
    QWidget* w = start;
    do {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (w != control_ && !control_->isAncestorOf(w) && takesKeyboardFocus(*w) &&
            w->window() == control_->window()) {
            control_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    } while (w && w != start);
    return false;
}

bool PaneSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !control_ || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F6) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver != QApplication::focusWidget()) return false;
    // The nearest control with a switch of its own takes the key.
    for (QWidget* w = receiver; w; w = w->parentWidget()) {
        // Compared before the search below, which would find this switch itself as the control's
        // child.
        if (w == control_) {
            // The result is ignored: F6 is used up even when nothing outside can take the focus.
            leave(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (w->isWindow() || w->findChild<PaneSwitch*>(QString(), Qt::FindDirectChildrenOnly))
            return false;
    }
    return false;
}

}  // namespace kiv
