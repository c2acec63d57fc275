#pragma once
// T-SQL's string functions on the embedded engine: LEN, DATALENGTH, CHARINDEX, PATINDEX, LEFT,
// RIGHT, SUBSTRING, UPPER, LOWER, REPLACE, REPLICATE, REVERSE, STUFF, STR, SPACE, CONCAT, CHAR,
// ASCII. Searching compares without regard to case, as under SQL Server's default collation.
// LEFT and RIGHT, which SQLite reads as join words, run as kiv_left and kiv_right.
#include <QString>

struct sqlite3;

namespace plat::db::embedded {

constexpr const char* kLeftFunction = "kiv_left";
constexpr const char* kRightFunction = "kiv_right";

// Whether `text` matches the LIKE pattern `pattern` (%, _, [abc], [a-z], [^abc]) as a whole,
// without regard to case.
bool likeMatches(const QString& pattern, const QString& text);

void registerStringFunctions(sqlite3* db);

}  // namespace plat::db::embedded
