#pragma once
// The database options the command-line programs share (kiv-sql, kiv-serve): -S DATA_SOURCE,
// -d DATABASE and -U LOGIN, each taking its value as the next argument or joined to the letter
// (-S/srv/a.db); the password from the environment variable KIV_SQL_PASSWORD or asked for on
// the terminal, never from the command line; the connection string they make; and the reading
// of a program's whole command line on QCommandLineParser, which both programs share.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "../PlatformExport.h"

namespace plat::db {

struct PLATFORM_EXPORT LoginOptions {
    QString server;    // -S
    QString database;  // -d
    QString login;     // -U

    enum class Outcome {
        Run,      // options complete: go on
        Help,     // print the message on standard output, exit 0 (--help, -?, --version)
        Invalid,  // print the message on standard error, exit 2
    };

    // Reads a program's command line (`arguments`, the program's name first) with `parser`,
    // which holds the program's own options, after adding -S, -d, -U, -?/--help and --version.
    // Single-letter options take their value as the next argument or joined (-S/srv/a.db,
    // -h-1); long ones as the next argument or after "=". Gives Help with `helpText` or
    // `versionLine`, Invalid for a mistake (an unknown option, a missing value, a stray
    // argument, no -S, any -P: whatever follows it is not repeated) with the message naming
    // `program`, else Run with the three values read.
    Outcome parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                             const QString& program, const QString& helpText,
                             const QString& versionLine, QString& message);
    // "PROGRAM: TEXT" and the line that points at --help, for a mistake on the command line.
    static QString usageError(const QString& program, const QString& text);
    // The lines of a program's help that describe the three options.
    static QString helpLines();

    // The password: KIV_SQL_PASSWORD when set, else asked for on the terminal (without echo)
    // when a login is given, else empty.
    QString password() const;
    // The login's connection string (ConnectionString::forLogin).
    QString connectionString(const QString& password) const;
};

}  // namespace plat::db
