#pragma once
// What one open connection of the embedded engine holds: the file, its session number, the
// system values the last statements left, and the statements kept for reuse.
#include "BatchSyntax.h"
#include "SqliteHandles.h"
#include "StatementCache.h"

namespace plat::db::embedded {

struct Session {
    DatabaseHandle db;  // declared first: the kept statements go before the file is closed
    SessionValues values;
    StatementCache statements;
};

}  // namespace plat::db::embedded
