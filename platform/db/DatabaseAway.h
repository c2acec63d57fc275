#pragma once
// Whether a failure's message says the database cannot be reached, rather than that the
// statement was wrong: ODBC's connection states (08...), a full disk or log (PostgreSQL's 53100,
// SQL Server's 1105 and 9002), and from the embedded engine (which gives no state) a full disk,
// a failed read or write, or a file that cannot be opened.
#include "DriverMessage.h"

namespace plat::db {

inline bool meansDatabaseAway(const DriverMessage& m) {
    if (!m.sqlState.isEmpty())
        return m.sqlState.startsWith(QLatin1String("08")) || m.sqlState == QLatin1String("53100") ||
               m.nativeNumber == 1105 || m.nativeNumber == 9002;
    constexpr long kIoError = 10, kFull = 13, kCantOpen = 14, kWriteFailed = 778;
    return m.nativeNumber == kFull || m.nativeNumber == kIoError || m.nativeNumber == kCantOpen ||
           m.nativeNumber == kWriteFailed;
}

}  // namespace plat::db
