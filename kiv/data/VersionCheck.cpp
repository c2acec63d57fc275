// The version policy at start-up: the reminder after a change of the host's version, the
// refusal to run beside a newer copy of the product, and the recording of this one's version.
#include "ModulePrivate.h"
#include "ProductVersion.h"
#include "modSubroutines.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace modSubroutines {
namespace {

using detail::kLibrary;

const QString kProduct = QStringLiteral("Norvale");

QString nonCriticalReminderText() {
    return QStringLiteral(
               "A system change requires review by your System Manager.  Please log "
               "in to iMIS as MANAGER!sa and open ") +
           kLibrary + QStringLiteral(" to clear this warning.  ") + kLibrary +
           QStringLiteral(" will operate normally, even though you are receiving this warning.");
}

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

}  // namespace

QString VersionText(int major, int minor, int revision) {
    return QString::number(major) + QStringLiteral(".") +
           (QStringLiteral("00") + QString::number(minor)).right(2) + QStringLiteral(".") +
           (QStringLiteral("000") + QString::number(revision)).right(3);
}

QString LibraryVersionText() {
    return VersionText(NORVALE_VERSION_MAJOR, NORVALE_VERSION_MINOR, NORVALE_VERSION_PATCH);
}

bool CheckVersions(std::int16_t level) {
    plat::Procedure proc(MODULE_PROCEDURE("CheckVersions"));
    const QString missingKiv = QStringLiteral("missing-kiv");
    const QString missingImis = QStringLiteral("missing-imis");
    const QString imisVersionKey = QStringLiteral("PEVO.KIV.Imis_Version");
    const QString imisChecksumKey = QStringLiteral("PEVO.KIV.Imis_Checksum");
    const QString hostVersionKey = QStringLiteral("System_Control.Version");
    const QString hostChecksumKey = QStringLiteral("System_Control.Checksum");
    const QString versionKey = QStringLiteral("PEVO.KIV.Version");

    // A change of the host is a reminder (or a question to an administrator), never a refusal.
    proc(100, [&] {
        // All four values are looked up, in this order, before any comparison.
        const QString acknowledgedVersion = SysParamsValue(imisVersionKey, missingKiv);
        const QString hostVersion = SysParamsValue(hostVersionKey, missingImis);
        const QString acknowledgedChecksum = SysParamsValue(imisChecksumKey, missingKiv);
        const QString hostChecksum = SysParamsValue(hostChecksumKey, missingImis);
        if (acknowledgedVersion == hostVersion && acknowledgedChecksum == hostChecksum) return;
        if (level < 8) {
            plat::showMessage(kLibrary, nonCriticalReminderText(), plat::MsgButtons::OK,
                              plat::MsgIcon::None, QStringLiteral("Non-critical warning"));
            return;
        }
        const plat::MsgAnswer answer =
            plat::showMessage(kLibrary, sanityCheckText(), plat::MsgButtons::YesNo,
                              plat::MsgIcon::None, QStringLiteral("Sanity Check"));
        if (answer != plat::MsgAnswer::Yes) return;
        WriteSysParams(imisVersionKey, SysParamsValue(hostVersionKey, missingImis));
        WriteSysParams(imisChecksumKey, SysParamsValue(hostChecksumKey, missingImis));
    });

    QString recorded = QStringLiteral("0.00.000");
    proc(110, [&] { recorded = SysParamsValue(versionKey, recorded); });
    const QString running = LibraryVersionText();
    // Ordinal comparison, character code by character code: 10.00.000 sorts below 9.00.000.
    const int order = QString::compare(running, recorded, Qt::CaseSensitive);
    if (order < 0) {
        // A newer copy recorded its version: this one refuses to run.
        proc(120, [&] {
            plat::showMessage(kLibrary, newerVersionText(running, recorded), plat::MsgButtons::OK,
                              plat::MsgIcon::None, QStringLiteral("Newer version in use"));
        });
        return false;
    }
    if (order > 0) proc(130, [&] { WriteSysParams(versionKey, running); });
    return true;
}

}  // namespace modSubroutines
