// Entry points through which a host lists and creates the controls of KIVDetail.
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/ControlClassTable.h"

namespace {
plat::ControlClassTable& table() {
    static plat::ControlClassTable t({
        {QStringLiteral("KIVDetail.ctlAlertDetail"),
         [](QWidget* parent) -> plat::ActiveControl* {
             return new kivdetail::ctlAlertDetail(parent);
         }},
    });
    return t;
}
}  // namespace

PLAT_CONTROL_LIBRARY_ENTRY_POINTS(KIVDetail, table())
