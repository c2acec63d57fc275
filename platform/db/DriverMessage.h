#pragma once
// One entry of a connection's list of driver messages.
#include <QString>

namespace plat::db {

struct DriverMessage {
    // As the data access tests it: the server's error number for an error, 0 for an
    // informational message (a warning or notice that came with a successful call).
    long number = 0;
    QString description;
    long nativeNumber = 0;  // the server's own number, also for informational messages
    QString sqlState;       // ODBC's five-character state, empty from the embedded engine
};

}  // namespace plat::db
