// Entry points through which kiv-host lists and creates the controls of TestLib.
#include "InnerProbe.h"
#include "ProbeControl.h"
#include "platform/ControlClassTable.h"

namespace {
plat::ControlClassTable& table() {
    static plat::ControlClassTable t({
        {QStringLiteral("TestLib.ctlProbe"), [](QWidget* p) { return new ProbeControl(p); }},
        {QStringLiteral("TestLib.ctlInner"), [](QWidget* p) { return new InnerProbe(p); }},
    });
    return t;
}
}  // namespace

PLAT_CONTROL_LIBRARY_ENTRY_POINTS(TestLib, table())
