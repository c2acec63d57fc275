#pragma once
// The arithmetic operators with T-SQL's typing, which the rewriter calls in place of SQLite's
// operators: `+` joins two texts and adds when a side is a number (converting the text, or
// failing as SQL Server does), a NULL side gives NULL, integer division truncates, and a
// division by zero fails.
struct sqlite3;

namespace plat::db::embedded {

// The names the rewriter writes for + - * / % (two arguments each).
constexpr const char* kAddFunction = "kiv_add";
constexpr const char* kSubtractFunction = "kiv_sub";
constexpr const char* kMultiplyFunction = "kiv_mul";
constexpr const char* kDivideFunction = "kiv_div";
constexpr const char* kModuloFunction = "kiv_mod";

void registerOperatorFunctions(sqlite3* db);

}  // namespace plat::db::embedded
