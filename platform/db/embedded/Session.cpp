#include "Session.h"

#include "DatabaseFile.h"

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

}  // namespace plat::db::embedded
