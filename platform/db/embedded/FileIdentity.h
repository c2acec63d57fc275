#pragma once
// Which file a connection opened, by device and file number, so that a file deleted or replaced
// under a running connection is noticed before the next write goes into the old one.
//
// A look at the file system is one system call, as dear as running a small kept statement, so
// batches do not each look: a batch that writes (or stores a procedure) looks before its first
// write, and a batch that only reads looks when the last look is older than kReadInterval.
// Writes therefore never reach a replaced file; reads may see the old one for that long. A
// file replaced while a write runs is noticed by the look after its commit (BatchRunner), made
// only when the commit put something into the file (LogCommits): a write that changed nothing
// has nothing to lose.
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
    // older than kReadInterval; otherwise the batch's first write looks (beforeWrite).
    bool batchStarts(Clock::time_point now);
    // Before a statement that writes: false when the file changed since the last look. Looks
    // at most once per batch.
    bool beforeWrite();

    // False once the path names no file or another file than the one opened (one look at the
    // file system). True when there is nothing to watch.
    bool unchanged() const;
    const QByteArray& path() const { return path_; }
    // "device file-number" of the file as opened; empty when nothing is known (also when it had
    // moved already when it was opened).
    std::string key() const;

  private:
    bool look(Clock::time_point now);

    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;
    bool moved_ = false;  // already when opened
    Clock::time_point lookedAt_{};
    bool looked_ = false;  // during this batch
};

}  // namespace plat::db::embedded
