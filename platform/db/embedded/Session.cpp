#include "Session.h"

#include "DatabaseFile.h"
#include "EngineErrors.h"
#include "TsqlValue.h"

namespace plat::db::embedded {

bool Session::writeSessionRow(QString* error) {
    if (registered) return true;
    if (!sqlite3_get_autocommit(db.get())) {
        *error = QStringLiteral("The session cannot start inside a transaction.");
        return false;
    }
    const long long spid = startSession(db.get(), error);
    if (spid == 0) return false;
    values.spid = spid;
    registered = true;
    return true;
}

void Session::failSqlite() {
    // A commit into a file no longer at the path was turned into a rollback.
    if (commits.takeRefused()) throw FileGone{};
    const int code = sqlite3_extended_errcode(db.get());
    // Also a wait for a lock that the watch ended.
    if ((code & 0xff) == SQLITE_INTERRUPT || ((code & 0xff) == SQLITE_BUSY && stop != Stop::None))
        fail(code, stop == Stop::Cancelled ? QStringLiteral("Operation cancelled")
                                           : QStringLiteral("Query timeout expired"));
    const QString text = QString::fromUtf8(sqlite3_errmsg(db.get()));
    // A T-SQL function's failure carries SQL Server's number for it.
    const long number = (code & 0xff) == SQLITE_ERROR ? tsqlErrorNumber(text) : 0;
    fail(number != 0 ? number : code, text);
}

}  // namespace plat::db::embedded
