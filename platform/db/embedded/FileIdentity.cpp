/*
 * Remembers a database file by the device and inode numbers stat reports, and later stats the path
 * again to see whether it still leads to that file. An identity that knows nothing passes the
 * checks as unchanged.
 */
#include "FileIdentity.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

namespace plat::db::embedded {

FileIdentity FileIdentity::at(const QByteArray& path) {
    FileIdentity identity;
    struct stat info {};
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0) return identity;
    identity.path_ = path;
    identity.device_ = info.st_dev;
    identity.inode_ = info.st_ino;
    identity.known_ = true;
    identity.lookedAt_ = Clock::now();
    return identity;
}

FileIdentity FileIdentity::of(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "dbo");
    if (!name || !*name) return {};
    FileIdentity identity = at(name);
    // The path is looked at after the opening: the file may have moved in between, and then
    // the file at the path is another than the connection's.
    int moved = 0;
    if (identity.known_ &&
        sqlite3_file_control(db, "dbo", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        identity.moved_ = true;
    return identity;
}

std::string FileIdentity::key() const {
    // Once moved_ is set, the two numbers belong to the file now at the path and not to the
    // connection's, so they must not serve as its key.
    if (!known_ || moved_) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%llu %llu", static_cast<unsigned long long>(device_),
                  static_cast<unsigned long long>(inode_));
    return text;
}

bool FileIdentity::unchanged() const {
    if (!known_) return true;
    if (moved_) return false;
    struct stat info {};
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(path_.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

bool FileIdentity::batchStarts(Clock::time_point now) {
    if (!known_ || now - lookedAt_ < kReadInterval) return true;
    lookedAt_ = now;
    return unchanged();
}

}  // namespace plat::db::embedded
