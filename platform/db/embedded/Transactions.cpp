/*
 * Decides from a statement's exact lower-case text and SQLite's autocommit flag whether it runs
 * for real or only moves the session's nestedBegins.
 */
#include "Transactions.h"

namespace plat::db::embedded {

std::string_view trimmedSql(sqlite3_stmt* st) {
    std::string_view sql(sqlite3_sql(st));
    while (!sql.empty() &&
           (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back()))))
        sql.remove_suffix(1);
    return sql;
}

bool countedTransactionStatement(Session& session, std::string_view sql) {
    const bool begin = sql == "begin immediate";
    const bool commit = sql == "commit";
    if (!begin && !commit && sql != "rollback") return false;
    const bool inTransaction = !sqlite3_get_autocommit(session.db.get());
    if (inTransaction && begin) {
        ++session.nestedBegins;
    } else if (inTransaction && commit && session.nestedBegins > 0) {
        --session.nestedBegins;
    } else {
        // An outermost BEGIN or COMMIT, or any ROLLBACK, lands here: false leaves it for SQLite to
        // run, with the count back at zero.
        session.nestedBegins = 0;
        return false;
    }
    session.values.rowcount = 0;
    return true;
}

}  // namespace plat::db::embedded
