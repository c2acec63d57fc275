/*
 * Turns the data module's connection notices into message boxes. One static object is handed to
 * modSubroutines while the library's statics are initialized, so no caller has to set it up. The
 * text functions only build strings and the methods show them; the decision to show a box, and
 * what follows from it, lies with whoever calls. Only clearHostChangeReminder() hands an answer
 * back.
 */
#include "ConnectionBoxes.h"

#include "kiv/LibraryName.h"
#include "platform/DesktopServices.h"

namespace kiv {
namespace {

const QString kProduct = QStringLiteral("Norvale");

// Built at each call rather than kept as a constant, so kLibrary is not read while statics are
// still being initialized.
QString nonCriticalReminderText() {
    return QStringLiteral(
               "A system change requires review by your System Manager.  Please log "
               "in to iMIS as MANAGER!sa and open ") +
           kLibrary + QStringLiteral(" to clear this warning.  ") + kLibrary +
           QStringLiteral(" will operate normally, even though you are receiving this warning.");
}

// The breaks in mid-sentence fix where the lines of the box end. The closing question has to fit
// the Yes and No buttons of clearHostChangeReminder(), where Yes means clearing.
QString sanityCheckText() {
    const QString& crlf = plat::kLineBreak;
    return kLibrary + QStringLiteral(" has detected a change in iMIS version or Checksum.") + crlf +
           crlf +
           QStringLiteral(
               "New versions of iMIS and new modules can change the way iMIS works, "
               "which could") +
           crlf +
           QStringLiteral(
               " cause your alerts to fail or function incorrectly.  This notification "
               "is to remind") +
           crlf +
           QStringLiteral(
               " you to review your alerts for the impact of these changes.  It is "
               "recommended that") +
           crlf +
           QStringLiteral(" you keep this reminder in place until you have tested your alerts.") +
           crlf + crlf + QStringLiteral("Do you want to clear this reminder now?");
}

// Nothing is compared here: the caller must already know that `recorded` is the newer one. With
// 2.1 running and 2.3 recorded, the text says that this copy is 2.1 and will not operate; swapped
// arguments would turn the message round.
QString newerVersionText(const QString& running, const QString& recorded) {
    const QString& crlf = plat::kLineBreak;
    return QStringLiteral("This version of ") + kProduct + QStringLiteral(" is ") + running +
           QStringLiteral(".") + crlf +
           QStringLiteral("The iMIS database indicates that version ") + recorded +
           QStringLiteral(" is also in use.") + crlf + crlf +
           QStringLiteral("Because that version is newer, this copy of ") + kProduct +
           QStringLiteral(" will not operate,") + crlf +
           QStringLiteral(
               "on the assumption that the newer version fixes bugs or adds important "
               "features.") +
           crlf + QStringLiteral("Please contact your System Manager for an upgrade.");
}

// The controls' boxes are the data module's notices from the moment the library is loaded.
ConnectionBoxes& theBoxes() {
    // Created on the first call, which the initializer below makes, so the object exists before
    // its address is handed over.
    static ConnectionBoxes boxes;
    return boxes;
}
// The value is never read; the constant exists for the call in its initializer. Removing it would
// end the registration.
const bool registered = [] {
    modSubroutines::SetDefaultConnectionNotices(&theBoxes());
    return true;
}();

}  // namespace

const QString ConnectionBoxes::kLostConnection =
    QStringLiteral("KIV lost its connection and tried to reconnect but could not.");

// The last sentence announces the end of the program, but neither this function nor
// missingObjects() brings it about; that is left to the caller.
QString ConnectionBoxes::missingObjectsText() {
    const QString paragraphBreak = plat::kLineBreak + plat::kLineBreak;
    return QStringLiteral("KIV is missing some required SQL objects and cannot operate.") +
           paragraphBreak +
           QStringLiteral(
               "To correct this problem, please execute KIV_install.sql in your iMIS "
               "database.  This script can be found in the directory where you "
               "installed KIV.") +
           paragraphBreak +
           QStringLiteral(
               "You may also need to create the procedure pkiv_calculate_fixed_text.  "
               "The file KIV_fixed_text.sql in the install directory has an example.") +
           paragraphBreak + QStringLiteral("KIV will now terminate.");
}

// The driver's description is shown unchanged, and its error number goes where other boxes pass a
// title: number 17 gives "17".
void ConnectionBoxes::refusedByDriver(long number, const QString& description) {
    plat::showMessage(kLibrary, description, plat::MsgButtons::OK, plat::MsgIcon::None,
                      QString::number(number));
}

void ConnectionBoxes::missingObjects() {
    plat::showMessage(kLibrary, missingObjectsText(), plat::MsgButtons::OK,
                      plat::MsgIcon::Critical, QStringLiteral("Critical: missing objects"));
}

void ConnectionBoxes::connectionLost() {
    plat::showMessage(kLibrary, kLostConnection);
}

void ConnectionBoxes::systemParamsUnreadable() {
    plat::showMessage(kLibrary, QStringLiteral("Error fetching System_Params"),
                      plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

void ConnectionBoxes::hostChangeReminder() {
    plat::showMessage(kLibrary, nonCriticalReminderText(), plat::MsgButtons::OK,
                      plat::MsgIcon::None, QStringLiteral("Non-critical warning"));
}

// Any answer but Yes returns false, so the reminder is cleared only on an explicit Yes.
bool ConnectionBoxes::clearHostChangeReminder() {
    return plat::showMessage(kLibrary, sanityCheckText(), plat::MsgButtons::YesNo,
                             plat::MsgIcon::None, QStringLiteral("Sanity Check")) ==
           plat::MsgAnswer::Yes;
}

void ConnectionBoxes::newerVersionInUse(const QString& running, const QString& recorded) {
    plat::showMessage(kLibrary, newerVersionText(running, recorded), plat::MsgButtons::OK,
                      plat::MsgIcon::None, QStringLiteral("Newer version in use"));
}

}  // namespace kiv
