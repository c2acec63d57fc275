#pragma once
// The T-SQL forms of expressions and queries that SQLite does not read, or reads with another
// meaning, written in SQLite's terms: `+ - * / %` with T-SQL's typing, CAST and CONVERT, the
// date functions' date parts, LEFT, RIGHT, ISNULL, STRING_AGG, CURRENT_TIMESTAMP, TOP, table
// hints, #temporary tables and SELECT ... INTO. A T-SQL construct the engine does not carry out
// fails with a message naming it, instead of running with another meaning.
#include <optional>
#include <string>

#include "BatchSyntax.h"
#include "EngineErrors.h"

namespace plat::db::embedded {

// The statement [i, e) of `s` with the forms above rewritten, or nothing when it holds none.
// Raises a StatementFailure for a construct the engine does not support.
std::optional<std::string> rewriteTsqlForms(const Source& s, size_t i, size_t e);

// The variables of the batch being compiled whose values need their type to keep T-SQL's
// meaning (dates and times, decimals): a use of one reads `kiv_cast(@v, 'type')`, so that its
// value is a date (or decimal) again and not a plain text (or float). Names in lower case
// without '@'. Per thread; a compilation holds a DeclaredTypes while it runs.
class DeclaredTypes {
  public:
    DeclaredTypes();
    ~DeclaredTypes();
    DeclaredTypes(const DeclaredTypes&) = delete;
    DeclaredTypes& operator=(const DeclaredTypes&) = delete;

    // Records a declaration (kept only for the types above).
    static void declare(const std::string& name, const std::string& type);
    // The type text to restore for `name`, or null.
    static const std::string* typeOf(const std::string& name);
};

// Raises "The embedded engine does not support <what>."
[[noreturn]] void notSupported(const QString& what);

}  // namespace plat::db::embedded
