#pragma once
// What one open connection of the embedded engine holds: the file, its session number, the
// system values the last statements left, and the statements kept for reuse.
#include "BatchSyntax.h"
#include "FileIdentity.h"
#include "SqliteHandles.h"
#include "StatementCache.h"
#include "StatementWatch.h"

namespace plat::db::embedded {

struct Session {
    DatabaseHandle db;  // declared first: the kept statements go before the file is closed
    SessionValues values;
    StatementCache statements;
    FileIdentity file;       // the file as opened
    Stop stop = Stop::None;  // why the running batch was stopped
};

}  // namespace plat::db::embedded
