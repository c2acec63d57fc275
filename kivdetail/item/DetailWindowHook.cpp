#include "DetailWindowHook.h"

#include "ctlAlertDetail.h"
#include "platform/Procedure.h"

namespace kivdetail {

bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event) {
    bool consumed = false;
    plat::Procedure proc(QStringLiteral("KIVDetail.modDetailContext.DetailWindowProc"),
                         plat::Procedure::Style::Silent);
    proc(100, [&] {
        if (item) consumed = item->WindowProc(window, event);
    });
    return consumed;
}

DetailWindowHook::DetailWindowHook(ctlAlertDetail* item) : item_(item) {}

bool DetailWindowHook::eventFilter(QObject* watched, QEvent* event) {
    return DetailWindowProc(item_.data(), watched, event);
}

}  // namespace kivdetail
