#include "SqlFunctions.h"

#include <sqlite3.h>

#include <QString>

#include "SqliteHandles.h"

namespace plat::db::embedded {
namespace {

void lenFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                  sqlite3_value_bytes(argv[0]));
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    sqlite3_result_int64(ctx, n);
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const StatementHandle st =
        prepare(sqlite3_context_db_handle(ctx), "select datetime('now', 'localtime')");
    if (st && sqlite3_step(st.get()) == SQLITE_ROW)
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                            -1, SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

}  // namespace

void registerSqlServerFunctions(sqlite3* db) {
    sqlite3_create_function_v2(db, "len", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               lenFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, getdateFunction, nullptr,
                               nullptr, nullptr);
}

}  // namespace plat::db::embedded
