// Entry points through which a host lists and creates the controls of KIV.
#include "kiv/editor/ctlEditKIV.h"
#include "kiv/panel/ctlKIV.h"
#include "kiv/preview/ctlPreviewImages.h"
#include "platform/ControlClassTable.h"

namespace {
plat::ControlClassTable& table() {
    static plat::ControlClassTable t({
        {QStringLiteral("KIV.ctlKIV"), [](QWidget* parent) { return new kiv::ctlKIV(parent); }},
        {QStringLiteral("KIV.ctlEditKIV"),
         [](QWidget* parent) { return new kiv::ctlEditKIV(parent); }},
        {QStringLiteral("KIV.ctlPreviewImages"),
         [](QWidget* parent) { return new kiv::ctlPreviewImages(parent); }},
    });
    return t;
}
}  // namespace

PLAT_CONTROL_LIBRARY_ENTRY_POINTS(KIV, table())
