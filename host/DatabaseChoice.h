#pragma once
// The database kiv-host opens when it is started without the database's session values (from
// the desktop menu): the sample database, an embedded database file, or a server. The choice is
// remembered in the host's settings; the password never is.
#include <QString>

class QSettings;
class SessionValues;

struct DatabaseChoice {
    enum class Kind { Sample, File, Server };
    // The server's encryption levels, as the TDS driver reads them from KIV_TDS_ENCRYPTION.
    static constexpr const char* kEncryptionLevels[] = {"request", "require", "off"};
    static constexpr const char* kEncryptionVariable = "KIV_TDS_ENCRYPTION";
    // The sample's database name and login, as scripts/prepare-sample.sh writes them.
    static constexpr const char* kSampleDatabase = "IMIS";
    static constexpr const char* kSampleLogin = "sa";

    Kind kind = Kind::Sample;
    QString file;                  // Kind::File: an embedded database file (*.db)
    QString server;                // Kind::Server: host name, host,port or data source
    QString database;              // Kind::Server
    QString login;                 // Kind::Server
    QString encryption = QStringLiteral("request");  // Kind::Server: one of kEncryptionLevels
    QString password;              // Kind::Server; kept in memory only

    // True when the session values name no database, so the user must choose one.
    static bool needed(const SessionValues& values);
    // The last choice saved in `settings` (without a password); the default when none is.
    static DatabaseChoice load(const QSettings& settings);
    // Saves everything but the password.
    void save(QSettings& settings) const;
    // True when the choice can be opened: the sample exists (`sample` not empty), the file
    // exists and is an embedded database file, the server is named.
    bool complete(const QString& sample) const;
    // Sets the session values (and the server's encryption for the driver) so that the
    // controls open this database. `sample` is the sample database's file.
    void apply(SessionValues& values, const QString& sample) const;
};

// The sample database (norvale.db) for a program in `programDir`, ready to be opened: the build
// tree's (build/sample, made by scripts/prepare-sample.sh), or the installed one
// (share/norvale/sample) copied once into the user's data folder, as it is read-only where it
// is installed. Empty when there is none.
QString findSampleDatabase(const QString& programDir, const QString& userDataDir);
