#include "LogOwner.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "FileIdentity.h"

namespace plat::db::embedded {
namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[128];
    if (::lseek(fd, 0, SEEK_SET) != 0) return {};
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

void writeAll(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, text.data(), text.size(), 0);
}

bool watchable(const QByteArray& path) {
    return !path.isEmpty() && !path.startsWith("file:") && path != ":memory:";
}

void unlinkLog(const QByteArray& path) {
    ::unlink((path + "-wal").constData());
    ::unlink((path + "-shm").constData());
}

}  // namespace

QByteArray LogOwner::recordPath(const QByteArray& path) {
    return path + "-walowner";
}

std::string LogOwner::identityOf(const QByteArray& path) {
    return FileIdentity::at(path).key();
}

LogOwner::LogOwner(const QByteArray& path, Use use) : path_(path) {
    if (!watchable(path)) return;
    fd_ = ::open(recordPath(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Without a record (a folder only readable), SQLite can make no log either.
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) break;
    if (use == Use::Close) return;
    const std::string owner = readAll(fd_);
    seen_ = identityOf(path);
    // The log and index of a file that is no longer at the path: never the new file's.
    if (!owner.empty() && !seen_.empty() && owner != seen_) unlinkLog(path);
}

LogOwner::~LogOwner() {
    if (fd_ < 0) return;
    // What was confirmed, not what is at the path now: a file moved in since is another's.
    if (confirmed_ && !seen_.empty() && readAll(fd_) != seen_) writeAll(fd_, seen_);
    ::close(fd_);  // also lets go of the lock
}

bool LogOwner::holds(sqlite3* db) {
    if (fd_ < 0) return true;
    // SQLite compares the file it opened with the one at the path.
    int moved = 0;
    if (sqlite3_file_control(db, nullptr, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) moved = 0;
    if (moved) return false;
    const std::string now = identityOf(path_);
    // A file made by this opening had no identity before it.
    if (seen_.empty()) seen_ = now;
    confirmed_ = now == seen_;
    return confirmed_;
}

bool LogOwner::names(const std::string& identity) const {
    return fd_ >= 0 && !identity.empty() && readAll(fd_) == identity;
}

void LogOwner::removeLog() {
    if (fd_ < 0) return;
    unlinkLog(path_);
    writeAll(fd_, {});
}

void closeFile(sqlite3* db, const std::string& opened) {
    const char* name = sqlite3_db_filename(db, nullptr);
    const QByteArray path = name ? QByteArray(name) : QByteArray();
    LogOwner record(path, LogOwner::Use::Close);
    // Into the connection's own file, whatever its name now: SQLite does not copy the log of a
    // file that moved, and looks whether it moved only once it closes, apart from this look.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (!opened.empty() && LogOwner::identityOf(path) != opened) {
        int keep = 1;
        sqlite3_file_control(db, nullptr, SQLITE_FCNTL_PERSIST_WAL, &keep);
        // Still recorded as this file's: no opening came since the file left, and a file put
        // back later (perhaps under the same file number) must not meet the log.
        if (record.names(opened)) record.removeLog();
    }
    sqlite3_close_v2(db);
}

void discardOpening(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int keep = 1;
    sqlite3_file_control(db, nullptr, SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_close_v2(db);
}

}  // namespace plat::db::embedded
