#pragma once
// Turns one T-SQL statement into the SQLite statement that does the same: system values,
// `delete T` without FROM, N'' literals, the catalog names and `dbo.` in stored views and
// triggers.
#include <string>

#include "BatchSyntax.h"

namespace plat::db::embedded {

// The statement [i, e) of `s` with the T-SQL forms replaced by SQLite ones. The session's
// values (@@spid, @@identity, @@rowcount) are written in as numbers, or without a session as
// parameters bound when the statement runs (see systemParameter).
std::string rewrite(const Source& s, size_t i, size_t e, const SessionValues* session);

}  // namespace plat::db::embedded
