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

QString askPassword() {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return {};
    std::fputs("Password: ", tty);
    std::fflush(tty);
    termios old{};
    const bool haveTerm = tcgetattr(fileno(tty), &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char buffer[1024] = {};
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (haveTerm) tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    std::string text = got ? buffer : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::memset(buffer, 0, sizeof buffer);
    return QString::fromLocal8Bit(text.c_str());
}

}  // namespace

bool LoginOptions::isOption(const QString& option) {
    return option == QLatin1String("-S") || option == QLatin1String("-d") ||
           option == QLatin1String("-U");
}

void LoginOptions::set(const QString& option, const QString& value) {
    if (option == QLatin1String("-S"))
        server = value;
    else if (option == QLatin1String("-d"))
        database = value;
    else if (option == QLatin1String("-U"))
        login = value;
}

QString LoginOptions::helpLines() {
    return QStringLiteral(
        "  -S DATA_SOURCE  embedded database file, or ODBC data source or server\n"
        "  -d DATABASE     database (catalog) on the server\n"
        "  -U LOGIN        login; the password is read from KIV_SQL_PASSWORD or asked for\n");
}

QString LoginOptions::password() const {
    if (const char* env = std::getenv("KIV_SQL_PASSWORD")) return QString::fromLocal8Bit(env);
    return login.isEmpty() ? QString() : askPassword();
}

QString LoginOptions::connectionString(const QString& password) const {
    return QStringLiteral("Provider=MSDASQL;Application Name=KIV;Data Source=") +
           ConnectionString::quoteValue(server) + QStringLiteral(";Initial Catalog=") +
           ConnectionString::quoteValue(database) + QStringLiteral(";User ID=") +
           ConnectionString::quoteValue(login) + QStringLiteral(";Password=") +
           ConnectionString::quoteValue(password);
}

}  // namespace plat::db
