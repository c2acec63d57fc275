#pragma once
// Which database file the write-ahead log (-wal) and shared index (-shm) beside a path belong
// to. SQLite finds them by name only, so a file replaced under the name (moved or copied over)
// would otherwise meet the old file's log: its frames read as pages of the new file, and a
// connection still open on the old file writing on into a log the new file's readers use.
//
// A small record beside the database ("<path>-walowner") names the device and file number the
// log belongs to. Every opening takes the record's lock, throws away a log and index that belong
// to another file than the one now at the path, opens, and records the file. A connection that
// finds its file replaced closes without touching the names (see closeReplaced).
#include <QByteArray>

struct sqlite3;

namespace plat::db::embedded {

class LogOwner {
  public:
    // Locks the record of `path` (nothing for a URI or an in-memory database) and clears a
    // log and index of another file.
    explicit LogOwner(const QByteArray& path);
    // Records the file now at the path as the owner of the log, and unlocks.
    ~LogOwner();
    LogOwner(const LogOwner&) = delete;
    LogOwner& operator=(const LogOwner&) = delete;

    // The record's name beside `path`.
    static QByteArray recordPath(const QByteArray& path);

  private:
    QByteArray path_;
    int fd_ = -1;
};

// Before closing `db`, whose file was replaced or deleted: copies what its log holds into its
// own file (still open, whatever its name now), and makes the closing leave the log and index
// names alone, which may already belong to the new file. (SQLite itself neither copies nor
// removes anything when it closes a file that moved.)
void closeReplaced(sqlite3* db);

}  // namespace plat::db::embedded
