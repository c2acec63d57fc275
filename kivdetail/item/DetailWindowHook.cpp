// The hook on the item's own surface and keyword label, and the item's handler behind it: the
// right-button release opens the context menu there exactly once; everything else passes on.
#include "DetailWindowHook.h"

#include <QMouseEvent>

#include "ItemModule.h"
#include "ctlAlertDetailPrivate.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event) {
    bool consumed = false;
    Procedure proc(QStringLiteral("KIVDetail.modDetailContext.DetailWindowProc"),
                   Procedure::Style::Silent);
    proc(100, [&] {
        if (item) consumed = item->WindowProc(window, event);
    });
    return consumed;
}

DetailWindowHook::DetailWindowHook(ctlAlertDetail* item) : item_(item) {}

bool DetailWindowHook::eventFilter(QObject* watched, QEvent* event) {
    return DetailWindowProc(item_.data(), watched, event);
}

// The hook sees the item's and the label's events before the elements' own handlers, which
// were installed with the form.
void ctlAlertDetail::HookWindow() {
    Procedure proc(procName("HookWindow"), Procedure::Style::Silent);
    if (d_->hook) return;
    proc(100, [&] {
        d_->hook = std::make_unique<DetailWindowHook>(this);
        installEventFilter(d_->hook.get());
        d_->lblKeyword->installEventFilter(d_->hook.get());
    });
}

void ctlAlertDetail::UnhookWindow() {
    Procedure proc(procName("UnhookWindow"), Procedure::Style::Silent);
    if (!d_->hook) return;
    proc(100, [&] {
        removeEventFilter(d_->hook.get());
        d_->lblKeyword->removeEventFilter(d_->hook.get());
    });
    proc(110, [&] { d_->hook.reset(); });
}

bool ctlAlertDetail::WindowProc(QObject* window, QEvent* event) {
    Q_UNUSED(window);
    if (ignoresWhileHeld(event)) return true;
    bool consumed = false;
    Procedure proc(procName("WindowProc"), Procedure::Style::Silent);
    proc(100, [&] {
        // The right-button release goes no further, so the menu opens once; everything else
        // goes on as before.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton) {
            ShowPopupMenu();
            consumed = true;
        }
    });
    return consumed;
}

}  // namespace kivdetail
