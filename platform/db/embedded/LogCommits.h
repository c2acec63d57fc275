#pragma once
// What a connection commits into its file, watched through SQLite's hooks so that statements
// need not each look at the file (a look is a system call, as dear as running a small kept
// statement):
//
// - Before a commit (SQLite's commit hook), when the transaction changed anything, the file is
//   looked at; a commit into a file that is no longer at the path becomes a rollback
//   (refused()), so that a write reported failed is not in the file either, should it come
//   back. A transaction that changed nothing commits nothing worth a look.
// - After a commit that added pages to the log (the log's hook, with how many the log holds),
//   the commit is counted: the statement looks again (BatchRunner), so that a file replaced
//   between the look and the commit makes the write fail too. The log's hook replaces SQLite's
//   automatic checkpoint, so it checkpoints as that one does.
//
// "Changed anything": a row of a table in the file was inserted, updated or deleted (SQLite's
// pre-update hook, which sees every row, also of a trigger, and makes SQLite delete a whole
// table row by row), or another kind of write ran (noteUncountedWrite: a table made or dropped,
// a pragma). A connection that left WAL mode (pragma journal_mode) commits without the log:
// logged() then tells the caller to count every write as committed.
#include <sqlite3.h>

#include "FileIdentity.h"

namespace plat::db::embedded {

class LogCommits {
  public:
    // Frames in the log after which a commit copies them into the file (SQLite's default).
    static constexpr int kCheckpointFrames = 1000;

    LogCommits() = default;
    LogCommits(const LogCommits&) = delete;
    LogCommits& operator=(const LogCommits&) = delete;

    // Sets the hooks of `db`, which must be closed before this goes; `file` is the file `db`
    // opened and must outlive it too. The connection is in WAL mode, as every connection of the
    // engine opens.
    void install(sqlite3* db, const FileIdentity* file);
    // Commits so far that added pages to the log.
    unsigned long long count() const { return count_; }
    // Whether the connection's file is still in WAL mode, so that count() sees every commit.
    bool logged() const { return logged_; }
    // After a statement that may have changed the journal mode (a pragma): looks again.
    void journalModeMayHaveChanged(sqlite3* db);
    // Before a statement that writes other than by changing rows.
    void noteUncountedWrite() { changed_ = true; }
    // Whether the last commit was turned into a rollback because the file was no longer at the
    // path; asking clears it.
    bool takeRefused();

  private:
    static int walHook(void* self, sqlite3* db, const char* schema, int frames);
    static int commitHook(void* self);
    static void rollbackHook(void* self);
    static void rowHook(void* self, sqlite3* db, int op, const char* schema, const char* table,
                        sqlite3_int64 key, sqlite3_int64 newKey);
    // A transaction ended: what it changed is no longer to be looked at.
    void ended();

    const FileIdentity* file_ = nullptr;
    unsigned long long count_ = 0;
    bool changed_ = false;  // since the last transaction ended
    bool refused_ = false;
    bool logged_ = true;
};

}  // namespace plat::db::embedded
