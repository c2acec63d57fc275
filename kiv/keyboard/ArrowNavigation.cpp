/*
 * Watches key presses across the application and turns an arrow key on a focused target into a
 * focus move inside one control. eventFilter() decides whether the key belongs to this control,
 * and move() walks the target list as a ring from the focused entry. Both ask the targets_
 * callback afresh, so no target list is kept between keys.
 */
#include "ArrowNavigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace kiv {

namespace {

bool canTakeFocus(QWidget& control, QWidget* w) {
    return w && w->isVisibleTo(&control) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

ArrowNavigation::ArrowNavigation(QWidget& control, Targets targets)
    : QObject(&control), control_(&control), targets_(std::move(targets)) {}

ArrowNavigation::~ArrowNavigation() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

ArrowNavigation* ArrowNavigation::enable(QWidget& control, Targets targets) {
    auto* navigation = new ArrowNavigation(control, std::move(targets));
    // An application-wide filter sees the key before the focused button turns it into its own
    // focus move or click.
    QCoreApplication::instance()->installEventFilter(navigation);
    return navigation;
}

bool ArrowNavigation::move(bool backwards) {
    if (!control_) return false;
    const std::vector<QWidget*> targets = targets_();
    const auto at = std::find(targets.begin(), targets.end(), QApplication::focusWidget());
    if (at == targets.end()) return false;
    const auto n = static_cast<std::ptrdiff_t>(targets.size());
    const std::ptrdiff_t from = at - targets.begin();
    // Adding n before the second % makes the index non-negative, since % keeps the sign: with 4
    // targets, going back from 0 gives -1, then 3. step stays below n, so the walk ends before it
    // returns to the focused entry.
    for (std::ptrdiff_t step = 1; step < n; ++step) {
        QWidget* candidate =
            targets[static_cast<size_t>(((backwards ? from - step : from + step) % n + n) % n)];
        if (!canTakeFocus(*control_, candidate)) continue;
        // Set before setFocus(), because FocusMark tests it when the focus change is announced.
        control_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        candidate->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool ArrowNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !control_ || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in this mask, so Shift with an arrow moves like the arrow alone.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    bool backwards = false;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            backwards = true;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            break;
        default:
            return false;
    }
    // Only the key sent to the focused target: a key on its way elsewhere passes unchanged.
    if (watched != QApplication::focusWidget()) return false;
    const std::vector<QWidget*> targets = targets_();
    if (std::find(targets.begin(), targets.end(), watched) == targets.end()) return false;
    // The key is swallowed even when move() finds no other target, so the focused widget does not
    // act on it.
    move(backwards);
    return true;
}

}  // namespace kiv
