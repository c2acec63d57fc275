/*
 * Turns a program's command line into the data for a login and finds the password apart from it.
 * parseCommandLine comes first, since password() and connectionString() use the fields it fills;
 * its outcome tells the caller whether to run or to show the message. The password is not kept in
 * a field: the caller gets it from password() and hands it to connectionString().
 */
#include "LoginOptions.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConnectionString.h"

namespace plat::db {
namespace {

// Prompts on the controlling terminal itself, so it works while standard input and output are
// redirected. Gives an empty text when there is no terminal or nothing can be read.
QString askPassword() {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return {};
    std::fputs("Password: ", tty);
    // The prompt ends without a newline, so it must be pushed out; the stream also needs the flush
    // before it turns from writing to reading.
    std::fflush(tty);
    termios old{};
    const bool haveTerm = tcgetattr(fileno(tty), &old) == 0;
    if (haveTerm) {
        // Only a copy is changed, so that the old settings can be put back exactly. TCSAFLUSH also
        // discards input typed before the echo went off.
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char buffer[1024] = {};
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (haveTerm) tcsetattr(fileno(tty), TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the cursor is still on the prompt's line.
    std::fputs("\n", tty);
    std::fclose(tty);
    std::string text = got ? buffer : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::memset(buffer, 0, sizeof buffer);
    return QString::fromLocal8Bit(text.c_str());
}

}  // namespace

// The order of the checks decides which message wins: -P, then help, version, parse errors, stray
// arguments and last a missing -S. So "--help" with an unknown option still gives the help, but
// with -P it is refused.
LoginOptions::Outcome LoginOptions::parseCommandLine(QCommandLineParser& parser,
                                                     const QStringList& arguments,
                                                     const QString& program,
                                                     const QString& helpText,
                                                     const QString& versionLine, QString& message) {
    // A password on the command line is refused before anything could repeat it (an error
    // about unknown letters would spell it out).
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(QLatin1String("-P"))) {
            // The text is fixed and leaves out the argument, which may hold the password itself,
            // as in -Psecret.
            message = usageError(
                program, QStringLiteral("-P is not taken: a password on the command line can be "
                                        "seen by every user of the machine. Set "
                                        "KIV_SQL_PASSWORD, or give -U alone to be asked for it"));
            return Outcome::Invalid;
        }
    const QCommandLineOption serverOption(QStringLiteral("S"), {}, QStringLiteral("DATA_SOURCE"));
    const QCommandLineOption databaseOption(QStringLiteral("d"), {}, QStringLiteral("DATABASE"));
    const QCommandLineOption loginOption(QStringLiteral("U"), {}, QStringLiteral("LOGIN"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("?"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({serverOption, databaseOption, loginOption, helpOption, versionOption});
    // parse() only reports failure, where process() would print and exit; the caller keeps control
    // of both.
    const bool parsed = parser.parse(arguments);
    // Help and the version win even over a mistake elsewhere on the line.
    if (parser.isSet(helpOption)) {
        message = helpText;
        return Outcome::Help;
    }
    if (parser.isSet(versionOption)) {
        message = versionLine;
        return Outcome::Help;
    }
    if (!parsed) {
        // Several unknown letters are one word taken apart, which may be a password typed
        // after another option: only the first letter is named.
        const QStringList unknown = parser.unknownOptionNames();
        // If -xyz is read as three letters, all unknown, the message names x alone; with one
        // unknown name or another mistake the parser's own text is used.
        message =
            usageError(program, unknown.size() > 1
                                    ? QStringLiteral("Unknown option '%1'.").arg(unknown.front())
                                    : parser.errorText());
        return Outcome::Invalid;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = usageError(
            program,
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().front()));
        return Outcome::Invalid;
    }
    // The fields are set only from here on, so help and the earlier errors leave them as they
    // were.
    server = parser.value(serverOption);
    database = parser.value(databaseOption);
    login = parser.value(loginOption);
    if (server.isEmpty()) {
        message = usageError(program, QStringLiteral("option -S is required"));
        return Outcome::Invalid;
    }
    return Outcome::Run;
}

QString LoginOptions::usageError(const QString& program, const QString& text) {
    // arg() applies to the last literal alone, so a percent sign in the text is not taken for a
    // place marker.
    return program + QStringLiteral(": ") + text +
           QStringLiteral("\nTry '%1 --help' for the list of options.").arg(program);
}

QString LoginOptions::helpLines() {
    return QStringLiteral(
        "  -S DATA_SOURCE  embedded database file, or ODBC data source or server\n"
        "  -d DATABASE     database (catalog) on the server\n"
        "  -U LOGIN        login; the password is read from KIV_SQL_PASSWORD or asked for\n");
}

QString LoginOptions::password() const {
    // A variable that is set but empty still counts: it gives an empty password and no prompt.
    if (const char* env = std::getenv("KIV_SQL_PASSWORD")) return QString::fromLocal8Bit(env);
    // Without a login nothing is asked, so a database file given by -S alone opens without a
    // prompt.
    return login.isEmpty() ? QString() : askPassword();
}

QString LoginOptions::connectionString(const QString& password) const {
    return ConnectionString::forLogin(server, database, login, password);
}

}  // namespace plat::db
