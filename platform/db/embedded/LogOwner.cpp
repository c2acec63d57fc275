#include "LogOwner.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace plat::db::embedded {
namespace {

// "device file-number" of the file at `path`, or empty when there is none.
std::string identityOf(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%llu %llu", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return text;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[128];
    if (::lseek(fd, 0, SEEK_SET) != 0) return {};
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool watchable(const QByteArray& path) {
    return !path.isEmpty() && !path.startsWith("file:") && path != ":memory:";
}

}  // namespace

QByteArray LogOwner::recordPath(const QByteArray& path) {
    return path + "-walowner";
}

LogOwner::LogOwner(const QByteArray& path) : path_(path) {
    if (!watchable(path)) return;
    fd_ = ::open(recordPath(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Without a record (a folder only readable), SQLite can make no log either.
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) break;
    const std::string owner = readAll(fd_);
    const std::string current = identityOf(path);
    if (!owner.empty() && !current.empty() && owner != current) {
        // The log and index of a file that is no longer at the path: never the new file's.
        ::unlink((path + "-wal").constData());
        ::unlink((path + "-shm").constData());
    }
}

LogOwner::~LogOwner() {
    if (fd_ < 0) return;
    const std::string current = identityOf(path_);
    if (!current.empty() && readAll(fd_) != current && ::ftruncate(fd_, 0) == 0)
        (void)::pwrite(fd_, current.data(), current.size(), 0);
    ::close(fd_);  // also lets go of the lock
}

void closeReplaced(sqlite3* db) {
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

}  // namespace plat::db::embedded
