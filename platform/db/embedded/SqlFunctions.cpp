/*
 * Registers six groups of functions on one connection; SQLite keeps such functions per connection,
 * so each new one needs this call before statements use them.
 */
#include "SqlFunctions.h"

#include "ConversionFunctions.h"
#include "DateFunctions.h"
#include "FormatFunction.h"
#include "MathFunctions.h"
#include "OperatorFunctions.h"
#include "StringFunctions.h"

namespace plat::db::embedded {

void registerSqlServerFunctions(sqlite3* db) {
    registerOperatorFunctions(db);
    registerConversionFunctions(db);
    registerStringFunctions(db);
    registerDateFunctions(db);
    registerFormatFunction(db);
    registerMathFunctions(db);
}

}  // namespace plat::db::embedded
