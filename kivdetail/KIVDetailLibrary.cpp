// Entry points through which a host lists and creates the controls of KIVDetail.
#include "platform/ControlClassTable.h"

namespace {
plat::ControlClassTable& table() {
    static plat::ControlClassTable t({});
    return t;
}
}  // namespace

PLAT_CONTROL_LIBRARY_ENTRY_POINTS(KIVDetail, table())
