// Where a click on the item goes: the elements' own mouse handlers. The right-button release on
// the item's surface and on the keyword label is the window hook's (DetailWindowHook.cpp).
#include <QMouseEvent>

#include "ItemModule.h"
#include "ctlAlertDetailPrivate.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

namespace {

bool releasedOver(QWidget* widget, const QEvent* event) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return widget->rect().contains(mouse->position().toPoint());
}

}  // namespace

bool ctlAlertDetail::ignoresWhileHeld(const QEvent* event) const {
    if (!displayHeld()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

bool ctlAlertDetail::eventFilter(QObject* watched, QEvent* event) {
    // A held display may still show an alert the item no longer holds: it is not acted on.
    if (ignoresWhileHeld(event)) return true;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return plat::ActiveControl::eventFilter(watched, event);

    Procedure proc(procName("MouseHandler"), Procedure::Style::Silent);
    const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    bool consumed = false;

    if (watched == this) {
        // UserControl_DblClick; the right-button release is the window hook's.
        if (type == QEvent::MouseButtonDblClick) {
            proc(100, [&] { ZoomDetails(); });
            consumed = true;
        }
    } else if (watched == d_->lblKeyword) {
        // The label has no window of its own: what it handles must not reach the surface.
        if (type == QEvent::MouseButtonDblClick || !right)
            proc(100, [&] { ZoomDetails(); });
        else
            proc(110, [&] { ShowPopupMenu(); });
        consumed = true;
    } else if (watched == d_->picAlert) {
        if (type == QEvent::MouseButtonDblClick)
            proc(100, [&] { ZoomDetails(); });
        else if (right)
            proc(110, [&] { ShowPopupMenu(); });
        consumed = true;
    } else if (watched == d_->cmdAction || watched == d_->cmdClip) {
        auto* button = static_cast<QPushButton*>(watched);
        if (type != QEvent::MouseButtonRelease || !button->isEnabled() ||
            !releasedOver(button, event))
            return false;
        // The button comes up before the action's boxes appear.
        button->setDown(false);
        if (right)
            proc(100, [&] { ShowPopupMenu(); });
        else if (button == d_->cmdAction)
            proc(110, [&] { PerformAction(); });
        else
            proc(120, [&] { CopyToClipboard(); });
        consumed = true;
    }
    return consumed;
}

}  // namespace kivdetail
