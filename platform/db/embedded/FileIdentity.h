#pragma once
// Which file a connection opened, by device and file number, so that a file deleted or replaced
// under a running connection is noticed before a write commits into the old one.
//
// A look at the file system is one system call, as dear as running a small kept statement, so
// statements do not each look: a transaction that changed anything looks right before it
// commits, and again after a commit that put pages into the file's log (LogCommits); a batch
// looks at its start when the last look is older than kReadInterval. Writes therefore never
// commit into a replaced file, and one replaced while it commits is reported failed; reads (and
// writes that changed nothing) may see the old file for that long.
#include <sys/types.h>

#include <QByteArray>
#include <chrono>
#include <string>

struct sqlite3;

namespace plat::db::embedded {

class FileIdentity {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kReadInterval{100};

    FileIdentity() = default;
    // The main file of `db`; nothing to watch for an in-memory database. When the file at the
    // path is no longer the one `db` opened, that is known at once (unchanged() is false).
    static FileIdentity of(sqlite3* db);
    // The file at `path` now (nothing known when there is none).
    static FileIdentity at(const QByteArray& path);

    // At the start of a batch: false when the file changed. Looks only when the last look is
    // older than kReadInterval.
    bool batchStarts(Clock::time_point now);

    // False once the path names no file or another file than the one opened (one look at the
    // file system). True when there is nothing to watch.
    bool unchanged() const;
    const QByteArray& path() const { return path_; }
    // "device file-number" of the file as opened; empty when nothing is known (also when it had
    // moved already when it was opened).
    std::string key() const;

  private:
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;
    bool moved_ = false;  // already when opened
    Clock::time_point lookedAt_{};
};

}  // namespace plat::db::embedded
