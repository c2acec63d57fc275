#pragma once
// The database options the command-line programs share (kiv-sql, kiv-serve): -S DATA_SOURCE,
// -d DATABASE and -U LOGIN, each taking its value as the next argument or joined to the letter
// (-S/srv/a.db); the password from the environment variable KIV_SQL_PASSWORD or asked for on
// the terminal, never from the command line; and the connection string they make.
#include <QString>

#include "../PlatformExport.h"

namespace plat::db {

struct PLATFORM_EXPORT LoginOptions {
    QString server;    // -S
    QString database;  // -d
    QString login;     // -U

    // Whether `option` is one of -S, -d, -U.
    static bool isOption(const QString& option);
    // Stores the value of one of those options.
    void set(const QString& option, const QString& value);
    // An argument holding a single-letter option with its value joined to it ("-Sa.db") split
    // into both, when `takesValue` says the letter takes one; otherwise false.
    template <typename TakesValue>
    static bool splitJoined(const QString& argument, TakesValue takesValue, QString& option,
                            QString& value) {
        if (argument.size() <= 2 || !argument.startsWith(QLatin1Char('-')) ||
            argument[1] == QLatin1Char('-') || !takesValue(argument.left(2)))
            return false;
        option = argument.left(2);
        value = argument.mid(2);
        return true;
    }
    // The lines of a program's help that describe the three options.
    static QString helpLines();

    // The password: KIV_SQL_PASSWORD when set, else asked for on the terminal (without echo)
    // when a login is given, else empty.
    QString password() const;
    // "Provider=MSDASQL;Application Name=KIV;Data Source=...;Initial Catalog=...;User ID=...;
    // Password=...", each value quoted where it must be (ConnectionString::quoteValue).
    QString connectionString(const QString& password) const;
};

}  // namespace plat::db
