#pragma once
// SQL Server's scalar functions, operators and conversions that SQLite lacks or computes
// differently, registered on each connection of the embedded engine.
struct sqlite3;

namespace plat::db::embedded {

// Adds the T-SQL functions (strings, dates, conversions, FORMAT, numbers) and the operator
// functions the rewriter calls to `db`.
void registerSqlServerFunctions(sqlite3* db);

}  // namespace plat::db::embedded
