// The version policy at start-up: the reminder after a change of the host's version, the
// refusal to run beside a newer copy of the product, and the recording of this one's version.
#include "ConnectionNotices.h"
#include "ModulePrivate.h"
#include "ProductVersion.h"
#include "modSubroutines.h"
#include "platform/Procedure.h"

namespace modSubroutines {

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
            connectionNotices().hostChangeReminder();
            return;
        }
        if (!connectionNotices().clearHostChangeReminder()) return;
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
        proc(120, [&] { connectionNotices().newerVersionInUse(running, recorded); });
        return false;
    }
    if (order > 0) proc(130, [&] { WriteSysParams(versionKey, running); });
    return true;
}

}  // namespace modSubroutines
