#pragma once
// The T-SQL forms of expressions and queries that SQLite does not read, or reads with another
// meaning, written in SQLite's terms: `+ - * / %` with T-SQL's typing, CAST and CONVERT, the
// date functions' date parts, LEFT, RIGHT, ISNULL, STRING_AGG, CURRENT_TIMESTAMP, TOP, table
// hints, #temporary tables and SELECT ... INTO. A T-SQL construct the engine does not carry out
// fails with a message naming it, instead of running with another meaning.
#include <optional>
#include <string>

#include "BatchSyntax.h"

namespace plat::db::embedded {

// The native number of the failure that names a construct the engine does not support.
constexpr long kNotSupported = 40000;

// The statement [i, e) of `s` with the forms above rewritten, or nothing when it holds none.
// Raises a StatementFailure for a construct the engine does not support.
std::optional<std::string> rewriteTsqlForms(const Source& s, size_t i, size_t e);

// Raises "The embedded engine does not support <what>."
[[noreturn]] void notSupported(const QString& what);

}  // namespace plat::db::embedded
