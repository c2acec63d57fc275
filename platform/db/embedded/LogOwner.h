#pragma once
// Which database file the write-ahead log (-wal) and shared index (-shm) beside a path belong
// to. SQLite finds them by name only, so a file replaced under the name (moved or copied over)
// would otherwise meet the old file's log: its frames read as pages of the new file, and a
// connection still open on the old file writing on into a log the new file's readers use.
//
// A small record beside the database ("<path>-walowner") names the device and file number the
// log belongs to, and its lock orders openings and closings. Every opening takes the lock,
// throws away a log and index that belong to another file than the one now at the path, opens,
// makes sure it opened that very file (else it opens again), and records the file. Every
// closing takes the lock too: SQLite's closing removes the log and index by name, which must
// not happen once an opening of a new file has made them its own.
#include <QByteArray>
#include <string>

struct sqlite3;

namespace plat::db::embedded {

class LogOwner {
  public:
    enum class Use {
        Open,   // clears a log and index of another file than the one at the path
        Close,  // only holds the lock, while a connection closes
    };

    // Locks the record of `path` (nothing for a URI or an in-memory database); for an opening,
    // clears a log and index of another file than the one now at the path.
    explicit LogOwner(const QByteArray& path, Use use = Use::Open);
    // After an opening confirmed by holds(): records that file as the owner of the log. Unlocks.
    ~LogOwner();
    LogOwner(const LogOwner&) = delete;
    LogOwner& operator=(const LogOwner&) = delete;

    // After `db` was opened and has read once (joining the log): whether it opened the file
    // this record was checked for, which is then still at the path. False when the file was
    // moved in the meantime: `db` may have met a log of another file and must be discarded
    // (see discardOpening) and opened again.
    bool holds(sqlite3* db);

    // Whether the record names `identity` ("device file-number") as the owner of the log.
    bool names(const std::string& identity) const;
    // Forgets the owner and removes the log and index names: for the last look of a connection
    // of a file that left the path, once its log is copied into its file.
    void removeLog();

    // The record's name beside `path`.
    static QByteArray recordPath(const QByteArray& path);
    // "device file-number" of the file at `path`, or empty when there is none.
    static std::string identityOf(const QByteArray& path);

  private:
    QByteArray path_;
    int fd_ = -1;
    std::string seen_;  // the file at the path when locked
    bool confirmed_ = false;
};

// Closes `db` (which holds no statement any more) under the lock of its log's record, so that
// no opening of a file that took the name meanwhile runs while SQLite still removes the log and
// index by name. First copies the log into the connection's own file; when that file is no
// longer at the path (`opened` is its identity), the names are left alone unless the record
// still names the file, in which case nobody else can use them and they go.
void closeFile(sqlite3* db, const std::string& opened);

// Closes a connection whose opening did not hold (LogOwner::holds): without copying the log it
// met into the file and without removing any name.
void discardOpening(sqlite3* db);

}  // namespace plat::db::embedded
