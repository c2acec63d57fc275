#include "LogCommits.h"

#include <strings.h>

namespace plat::db::embedded {

void LogCommits::install(sqlite3* db) {
    sqlite3_wal_hook(db, &LogCommits::hook, this);
}

int LogCommits::hook(void* self, sqlite3* db, const char* schema, int frames) {
    ++static_cast<LogCommits*>(self)->count_;
    if (frames >= kCheckpointFrames) sqlite3_wal_checkpoint(db, schema);
    return SQLITE_OK;
}

void LogCommits::journalModeMayHaveChanged(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "pragma dbo.journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        wal = mode && ::strcasecmp(mode, "wal") == 0;
    }
    sqlite3_finalize(st);
    logged_ = wal;
}

}  // namespace plat::db::embedded
