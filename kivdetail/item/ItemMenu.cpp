// The item's context menu and its zoom view (the alert's full text in a box).
#include "ItemModule.h"
#include "ctlAlertDetailPrivate.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

// Enables the first three entries by whether their text is there, shows the menu and then runs the
// chosen handler; record is a reference, so the steps read the item's current texts.
void ctlAlertDetail::ShowPopupMenu() {
    const plat::BoxOwner owner(this);
    const AlertOutput& record = d_->record;
    enum Entry { kZoom, kClipboard, kAction, kCancel };
    // The entries stand in the order of Entry, because the enum values index this list and are
    // compared with the menu's result.
    std::vector<plat::MenuEntry> mnuContext{{QStringLiteral("&Zoom details"), true},
                                            {QStringLiteral("Clipboard"), true},
                                            {QStringLiteral("Perform &action"), true},
                                            {QStringLiteral("Cancel"), true}};
    // Stays -1 when the menu step yields no result, which the switch below treats like Cancel:
    // nothing runs.
    int chosen = -1;
    Procedure proc(procName("ShowPopupMenu"), Procedure::Style::MultiLine);
    proc(100, [&] { mnuContext[kAction].enabled = !record.sActionText.isEmpty(); });
    proc(110, [&] { mnuContext[kClipboard].enabled = !record.sClipboardText.isEmpty(); });
    proc(120, [&] { mnuContext[kZoom].enabled = !record.sDescription.isEmpty(); });
    proc(130, [&] { chosen = plat::DesktopServices::current().popupMenu(mnuContext); });

    // The chosen entry's handler runs once the menu has closed.
    Procedure handler(procName("mnuContext_Click"), Procedure::Style::Silent);
    handler(100, [&] {
        switch (chosen) {
            case kZoom:
                ZoomDetails();
                break;
            case kClipboard:
                CopyToClipboard();
                break;
            case kAction:
                PerformAction();
                break;
            default:
                break;
        }
    });
}

// Reached from the menu and from the mouse handlers; it checks nothing itself, so an empty
// description still gives a box with the rank.
void ctlAlertDetail::ZoomDetails() {
    const plat::BoxOwner owner(this);
    const AlertOutput& record = d_->record;
    Procedure proc(procName("ZoomDetails"), Procedure::Style::Silent);
    proc(100, [&] {
        // A description of "Order late" with rank 3 shows as that text, an empty line and
        // "Rank=3", under the title text.
        plat::showMessage(kLibrary,
                          trimBlanks(record.sDescription) + plat::kLineBreak + plat::kLineBreak +
                              QStringLiteral("Rank=") + QString::number(record.iRank),
                          plat::MsgButtons::OK, plat::MsgIcon::Information, record.sTitleText);
    });
}

}  // namespace kivdetail
