#pragma once
// One entry of a connection's list of driver messages.
#include <QString>
#include <algorithm>
#include <vector>

namespace plat::db {

struct DriverMessage {
    // As the data access tests it: the server's error number for an error, 0 for an
    // informational message (a warning or notice that came with a successful call).
    long number = 0;
    QString description;
    long nativeNumber = 0;  // the server's own number, also for informational messages
    QString sqlState;       // ODBC's five-character state, empty from the embedded engine
    int line = 0;  // the line of the batch the server names for it (from 1), 0 when it names none
};

// The messages of a failed call with the driver's own reasons first: those that carry a number
// of the server or driver ("Unknown host machine name."), then the driver's general ones
// ("Unable to connect to data source"), then the ODBC driver manager's; in order within each.
inline std::vector<DriverMessage> reasonsFirst(std::vector<DriverMessage> messages) {
    auto rank = [](const DriverMessage& m) {
        if (m.description.contains(QLatin1String("[Driver Manager]"))) return 2;
        return m.nativeNumber > 0 ? 0 : 1;
    };
    std::stable_sort(
        messages.begin(), messages.end(),
        [&](const DriverMessage& a, const DriverMessage& b) { return rank(a) < rank(b); });
    return messages;
}

}  // namespace plat::db
