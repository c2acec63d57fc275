/*
 * Carries the user's choice of database between the settings, the dialog and the session values.
 * needed() tells whether to ask at all, load() brings back the last choice, complete() tests
 * whether it can be opened, and apply() writes it into the session values that the controls read.
 * apply() checks nothing itself, so complete() has to hold first. findSampleDatabase supplies the
 * path that both take as `sample`, where an empty string means there is no sample.
 */
#include "DatabaseChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "SessionValues.h"
#include "platform/db/ConnectionString.h"

namespace {

const QString kHostName = QStringLiteral("lvSession.SQLHostName");
const QString kDatabase = QStringLiteral("lvSession.SQLDatabase");
const QString kUserId = QStringLiteral("lvSession.SQLUserId");

struct KindName {
    DatabaseChoice::Kind kind;
    const char* name;
};
// load() and save() share this table, so a new kind needs one row here to be both written and read
// back.
constexpr KindName kKindNames[] = {{DatabaseChoice::Kind::Sample, "sample"},
                                   {DatabaseChoice::Kind::File, "file"},
                                   {DatabaseChoice::Kind::Server, "server"}};

// The match is exact and case-sensitive: "require" is known, "Require" is not.
bool knownEncryption(const QString& level) {
    for (const char* known : DatabaseChoice::kEncryptionLevels)
        if (level == QLatin1String(known)) return true;
    return false;
}

}  // namespace

bool DatabaseChoice::needed(const SessionValues& values) {
    // A host name of blanks only counts as no database.
    return values.get(kHostName).trimmed().isEmpty();
}

DatabaseChoice DatabaseChoice::load(const QSettings& settings) {
    DatabaseChoice choice;
    const QString kind = settings.value(QStringLiteral("database/kind")).toString();
    // An absent or unknown name matches no row and leaves the default, Kind::Sample.
    for (const KindName& k : kKindNames)
        if (kind == QLatin1String(k.name)) choice.kind = k.kind;
    choice.file = settings.value(QStringLiteral("database/file")).toString();
    choice.server = settings.value(QStringLiteral("database/server")).toString();
    choice.database = settings.value(QStringLiteral("database/name")).toString();
    choice.login = settings.value(QStringLiteral("database/login")).toString();
    const QString encryption = settings.value(QStringLiteral("database/encryption")).toString();
    if (knownEncryption(encryption)) {
        choice.encryption = encryption;
    } else {
        // The environment is consulted only when no valid level is saved. If it holds none either,
        // "request" stays.
        const QString configured = qEnvironmentVariable(kEncryptionVariable).trimmed();
        if (knownEncryption(configured)) choice.encryption = configured;
    }
    return choice;
}

void DatabaseChoice::save(QSettings& settings) const {
    for (const KindName& k : kKindNames)
        if (kind == k.kind)
            settings.setValue(QStringLiteral("database/kind"), QString::fromLatin1(k.name));
    settings.setValue(QStringLiteral("database/file"), file);
    settings.setValue(QStringLiteral("database/server"), server);
    settings.setValue(QStringLiteral("database/name"), database);
    settings.setValue(QStringLiteral("database/login"), login);
    settings.setValue(QStringLiteral("database/encryption"), encryption);
    // Writes the settings out now instead of leaving it to Qt's later sync.
    settings.sync();
}

bool DatabaseChoice::complete(const QString& sample) const {
    switch (kind) {
        case Kind::Sample:
            return !sample.isEmpty();
        case Kind::File:
            return plat::db::ConnectionString::isEmbeddedDataSource(file) &&
                   QFileInfo(file).isFile();
        case Kind::Server:
            // Only the server name and a known level are required; database and login may be
            // empty.
            return !server.trimmed().isEmpty() && knownEncryption(encryption);
    }
    return false;
}

void DatabaseChoice::apply(SessionValues& values, const QString& sample) const {
    switch (kind) {
        case Kind::Sample:
            values.set(kHostName, sample);
            values.set(kDatabase, QString::fromLatin1(kSampleDatabase));
            values.set(kUserId, QString::fromLatin1(kSampleLogin));
            break;
        case Kind::File:
            values.set(kHostName, file);
            // Cleared so that names left from an earlier choice do not go along with the file.
            values.set(kDatabase, QString());
            values.set(kUserId, QString());
            break;
        case Kind::Server:
            values.set(kHostName, server.trimmed());
            values.set(kDatabase, database.trimmed());
            values.set(kUserId, login.trimmed());
            values.set(SessionValues::kPassword, password);
            // Changes the environment of the whole process, so it must happen before the driver
            // reads the variable.
            qputenv(kEncryptionVariable, encryption.toLatin1());
            break;
    }
}

QString findSampleDatabase(const QString& programDir, const QString& userDataDir) {
    const QDir bin(programDir);
    // A program in /x/build/bin finds /x/build/sample/norvale.db here, and the canonical path
    // drops the "..".
    const QString built = bin.absoluteFilePath(QStringLiteral("../sample/norvale.db"));
    if (QFileInfo(built).isFile()) return QFileInfo(built).canonicalFilePath();
    const QString installed =
        bin.absoluteFilePath(QStringLiteral("../share/norvale/sample/norvale.db"));
    if (!QFileInfo(installed).isFile() || userDataDir.isEmpty()) return QString();
    const QString copy = QDir(userDataDir).absoluteFilePath(QStringLiteral("sample/norvale.db"));
    // An existing copy is kept as it is, so what the user changed in the sample survives later
    // starts.
    if (!QFileInfo(copy).isFile()) {
        if (!QDir().mkpath(QFileInfo(copy).absolutePath())) return QString();
        if (!QFile::copy(installed, copy)) return QString();
        // QFile::copy carries over the permissions of the read-only original, and the copy has to
        // be writable.
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return copy;
}
