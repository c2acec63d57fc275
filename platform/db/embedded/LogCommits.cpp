// The pre-update hook is declared only when asked for; the system's SQLite has it (and the
// build fails to link against one without it).
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "LogCommits.h"

#include <strings.h>

#include <cstring>

#include "SqliteHandles.h"

namespace plat::db::embedded {

void LogCommits::install(sqlite3* db, const FileIdentity* file) {
    file_ = file;
    sqlite3_preupdate_hook(db, &LogCommits::rowHook, this);
    sqlite3_wal_hook(db, &LogCommits::walHook, this);
    sqlite3_commit_hook(db, &LogCommits::commitHook, this);
    sqlite3_rollback_hook(db, &LogCommits::rollbackHook, this);
}

void LogCommits::ended() {
    changed_ = false;
}

void LogCommits::rowHook(void* self, sqlite3*, int, const char* schema, const char*, sqlite3_int64,
                         sqlite3_int64) {
    // Temporary tables are not in the file.
    if (std::strcmp(schema, "temp") != 0) static_cast<LogCommits*>(self)->changed_ = true;
}

int LogCommits::walHook(void* self, sqlite3* db, const char* schema, int frames) {
    auto* commits = static_cast<LogCommits*>(self);
    ++commits->count_;
    commits->ended();
    if (frames >= kCheckpointFrames) sqlite3_wal_checkpoint(db, schema);
    return SQLITE_OK;
}

int LogCommits::commitHook(void* self) {
    auto* commits = static_cast<LogCommits*>(self);
    if (!commits->changed_) return 0;
    commits->refused_ = !commits->file_->unchanged();
    if (commits->refused_) return 1;  // the rollback that follows ends the transaction
    // In WAL mode a commit that gets this far ends the transaction (or rolls it back). Out of
    // it, a commit that waits in vain for its lock leaves the transaction open: its changes are
    // looked at again at the next try.
    if (commits->logged_) commits->ended();
    return 0;
}

void LogCommits::rollbackHook(void* self) {
    static_cast<LogCommits*>(self)->ended();
}

bool LogCommits::takeRefused() {
    const bool refused = refused_;
    refused_ = false;
    return refused;
}

void LogCommits::journalModeMayHaveChanged(sqlite3* db) {
    const StatementHandle st = prepare(db, "pragma dbo.journal_mode");
    const char* mode = st && sqlite3_step(st.get()) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))
                           : nullptr;
    logged_ = mode && ::strcasecmp(mode, "wal") == 0;
}

}  // namespace plat::db::embedded
