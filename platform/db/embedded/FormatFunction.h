#pragma once
// FORMAT(value, format [, culture]) on the embedded engine: the standard numeric formats (N, F,
// D, C, P, E, G, X with a precision), simple custom numeric patterns ("#,##0.00", "0.0%"), and
// the standard and custom date patterns, in English (United States), the culture SQL Server's
// default language uses; the invariant culture is also accepted. A format .NET would not read
// gives NULL, as on the server.
struct sqlite3;

namespace plat::db::embedded {

void registerFormatFunction(sqlite3* db);

}  // namespace plat::db::embedded
