/*
 * Wraps SQLite's exec and prepare calls, and guards a transaction with a flag that tells whether a
 * rollback is still owed.
 */
#include "SqliteHandles.h"

namespace plat::db::embedded {

bool execSimple(sqlite3* db, const char* sql, QString* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    // The message is null when SQLite could not allocate it; sqlite3_free accepts null.
    if (error) *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
    sqlite3_free(msg);
    return false;
}

StatementHandle prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return StatementHandle(st);
}

Transaction::~Transaction() {
    // After some errors, such as a full disk, SQLite rolls back by itself; autocommit is then on
    // again and another rollback would fail.
    if (open_ && !sqlite3_get_autocommit(db_)) execSimple(db_, "rollback", nullptr);
}

bool Transaction::begin(QString* error) {
    open_ = execSimple(db_, "begin immediate", error);
    return open_;
}

bool Transaction::commit(QString* error) {
    if (!execSimple(db_, "commit", error)) return false;
    open_ = false;
    return true;
}

}  // namespace plat::db::embedded
