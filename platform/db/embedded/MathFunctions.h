#pragma once
// T-SQL's numeric functions where SQLite's differ or are missing: ROUND (negative places, the
// truncating form, an integer stays an integer), CEILING, POWER (the type of its first
// argument), LOG (natural, or to a given base) and AVG (an average of integers is an integer).
struct sqlite3;

namespace plat::db::embedded {

void registerMathFunctions(sqlite3* db);

}  // namespace plat::db::embedded
