#pragma once
// The date and time functions of T-SQL on the embedded engine: GETDATE, SYSDATETIME,
// GETUTCDATE, DATEADD, DATEDIFF (counting the boundaries crossed, as SQL Server does),
// DATEPART, DATENAME, YEAR, MONTH, DAY, EOMONTH and ISDATE. The rewriter hands the date part
// (`day`, `mm`, ...) as text: `datediff(day, a, b)` runs as datediff('day', a, b).
struct sqlite3;

namespace plat::db::embedded {

void registerDateFunctions(sqlite3* db);

}  // namespace plat::db::embedded
