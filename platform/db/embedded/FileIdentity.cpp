#include "FileIdentity.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace plat::db::embedded {

FileIdentity FileIdentity::of(sqlite3* db) {
    FileIdentity identity;
    const char* name = sqlite3_db_filename(db, "dbo");
    if (!name || !*name) return identity;
    struct stat info {};
    if (::stat(name, &info) != 0) return identity;
    identity.path_ = name;
    identity.device_ = info.st_dev;
    identity.inode_ = info.st_ino;
    identity.known_ = true;
    identity.lookedAt_ = Clock::now();
    return identity;
}

bool FileIdentity::unchanged() const {
    if (!known_) return true;
    struct stat info {};
    return ::stat(path_.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

bool FileIdentity::look(Clock::time_point now) {
    looked_ = true;
    lookedAt_ = now;
    return unchanged();
}

bool FileIdentity::batchStarts(Clock::time_point now) {
    looked_ = false;
    if (!known_) return true;
    if (now - lookedAt_ < kReadInterval) return true;
    return look(now);
}

bool FileIdentity::beforeWrite() {
    if (looked_ || !known_) return true;
    return look(Clock::now());
}

}  // namespace plat::db::embedded
