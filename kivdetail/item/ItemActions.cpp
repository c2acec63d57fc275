// What the item does for an alert: its automation, the clipboard copy and the action, handed
// to LaunchAction, SqlAction or TaskCentreAction by the action's type.
#include "ItemLook.h"
#include "ItemModule.h"
#include "LaunchAction.h"
#include "SqlAction.h"
#include "TaskCentreAction.h"
#include "ctlAlertDetailPrivate.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

// record is a reference, so each flag is read when its step comes. CopyToClipboard runs pending
// events, and a record changed by them decides the later steps.
void ctlAlertDetail::PerformAutomation() {
    const plat::BoxOwner owner(this);
    const AlertOutput& record = d_->record;
    Procedure proc(procName("PerformAutomation"));
    proc(100, [&] {
        if (record.bAutoClipboard) CopyToClipboard();
    });
    proc(110, [&] {
        if (record.bAutoPopup) ZoomDetails();
    });
    proc(120, [&] {
        if (record.bAutoAction) PerformAction();
    });
    proc(130, [&] {
        if (record.bPlaySound) plat::DesktopServices::current().beep();
    });
}

void ctlAlertDetail::CopyToClipboard() {
    using namespace look;
    plat::DesktopServices& desktop = plat::DesktopServices::current();
    // Every step runs whatever the previous one did, so the background always comes back.
    Procedure proc(procName("CopyToClipboard"), Procedure::Style::Silent);
    proc(100, [&] { setBackground(this, systemColour(kWindowText)); });
    // Pending events run here so that the changed background can be painted; otherwise it could be
    // set back before anyone saw it.
    proc(110, [&] { desktop.processEvents(); });
    proc(120, [&] { desktop.clipboardClear(); });
    proc(130, [&] { desktop.processEvents(); });
    // The text is read only now, so a record changed during the earlier events supplies its new
    // text.
    proc(140, [&] { desktop.clipboardSetText(d_->record.sClipboardText); });
    proc(150, [&] { desktop.processEvents(); });
    proc(160, [&] { setBackground(this, systemColour(kWindowBackground)); });
}

void ctlAlertDetail::PerformAction() {
    const plat::BoxOwner owner(this);
    const AlertOutput& record = d_->record;
    QString sCommand;
    bool bSuccess = false;
    Procedure proc(procName("PerformAction"), Procedure::Style::MultiLine);
    proc(100, [&] { sCommand = record.sActionText; });
    // An empty action text ends the call with no box at all; a text of blanks is not empty and
    // goes on.
    if (sCommand.isEmpty()) return;
    proc(110, [&] {
        const bool byId = record.sEventType == QLatin1String("ID");
        // The comparisons are exact: "SQL" matches, but "sql" or "S" would reach the last branch.
        // The record therefore needs the spellings that normalisedActionType returns.
        if (record.sActionType == QLatin1String("SQL")) {
            sCommand = SqlActionFor(record);
            // The panel runs the statement, which may take a while.
            const plat::BusyCursor busy;
            // busy lives until this branch ends, so it is gone before step 120 shows the result.
            bSuccess = DoActionSQLInContainer(*this, sCommand);
        } else if (record.sActionType == QLatin1String("TaskCentre")) {
            bSuccess = DoActionTaskCentre(*this, sCommand, record.sKeyValue, record.sImisUser);
        } else if (record.sActionType == QLatin1String("Launch")) {
            // With the key value "42", "show {ID}" becomes "show 42", at each place the marker
            // occurs; for other event types the marker stays in the command.
            if (byId) sCommand.replace(QStringLiteral("{ID}"), record.sKeyValue);
            bSuccess = DoActionLaunch(sCommand, record.lSeqn);
        } else {
            // bSuccess stays false here, so the error box of step 120 follows this one.
            plat::showMessage(kLibrary, QStringLiteral("Unknown ActionType value"));
            bSuccess = false;
        }
    });
    proc(120, [&] {
        if (bSuccess)
            plat::showMessage(kLibrary, QStringLiteral("The action was launched successfully."),
                              plat::MsgButtons::OK, plat::MsgIcon::None,
                              QStringLiteral("Action launched"));
        else
            plat::showMessage(
                kLibrary, QStringLiteral("An error occurred trying to perform the action."),
                plat::MsgButtons::OK, plat::MsgIcon::Exclamation, QStringLiteral("Action error"));
    });
}

}  // namespace kivdetail
