#pragma once
// Counts the commits a connection appends to its file's write-ahead log, so that a statement
// can tell whether it committed anything into the file: SQLite calls the log's hook after every
// commit that added pages to the log (with how many the log holds), and never after one that
// changed nothing or only touched temporary tables. The hook replaces SQLite's automatic
// checkpoint, so it checkpoints as that one does.
//
// A connection that left WAL mode (pragma journal_mode) commits without the log: `logged()`
// then tells the caller to count every write as committed.
#include <sqlite3.h>

namespace plat::db::embedded {

class LogCommits {
  public:
    // Frames in the log after which a commit copies them into the file (SQLite's default).
    static constexpr int kCheckpointFrames = 1000;

    // Sets the hook of `db`, which must be closed before this goes; the connection is in WAL
    // mode, as every connection of the engine opens.
    void install(sqlite3* db);
    // Commits so far that added pages to the log.
    unsigned long long count() const { return count_; }
    // Whether the connection's file is still in WAL mode, so that count() sees every commit.
    bool logged() const { return logged_; }
    // After a statement that may have changed the journal mode (a pragma): looks again.
    void journalModeMayHaveChanged(sqlite3* db);

  private:
    static int hook(void* self, sqlite3* db, const char* schema, int frames);

    unsigned long long count_ = 0;
    bool logged_ = true;
};

}  // namespace plat::db::embedded
