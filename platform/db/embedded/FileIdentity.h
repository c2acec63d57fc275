#pragma once
// Which file a connection opened, by device and file number, so that a file deleted or replaced
// under a running connection is noticed before the next batch writes into the old one.
#include <sys/types.h>

#include <QByteArray>

struct sqlite3;

namespace plat::db::embedded {

class FileIdentity {
  public:
    FileIdentity() = default;
    // The main file of `db`; nothing to watch for an in-memory database.
    static FileIdentity of(sqlite3* db);

    // False once the path names no file or another file than the one opened (one look at the
    // file system). True when there is nothing to watch.
    bool unchanged() const;
    const QByteArray& path() const { return path_; }

  private:
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;
};

}  // namespace plat::db::embedded
