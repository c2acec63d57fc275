#pragma once
// SQL Server's scalar functions that SQLite lacks and the system's statements use.
struct sqlite3;

namespace plat::db::embedded {

// Adds LEN (characters without trailing blanks) and GETDATE (local date and time) to `db`.
void registerSqlServerFunctions(sqlite3* db);

}  // namespace plat::db::embedded
