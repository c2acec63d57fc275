#pragma once
// A file system layer for SQLite that hands every call to the "unix" one, and runs a test's
// action once at a chosen point inside SQLite's work (before the call there): so a test can
// move a database file, or open another connection, at exactly the moment a race needs.
#include <functional>

namespace dbtest {

class HookVfs {
  public:
    enum class Point {
        OpenMainFile,    // a connection opens its database file
        WalWrite,        // a write into a write-ahead log
        HasMovedLook,    // SQLite asks whether the database file moved (it does when closing)
        ShmUnmapDelete,  // the last connection of a file in the process drops the shared index
                         // and removes it (a closing that also removes the log)
    };

    // Installs the layer as the default while the object lives.
    HookVfs();
    ~HookVfs();
    HookVfs(const HookVfs&) = delete;
    HookVfs& operator=(const HookVfs&) = delete;

    // Runs `action` the next time any connection reaches `point`, once.
    void armOnce(Point point, std::function<void()> action);
    // Whether the armed action has run.
    bool fired() const;
};

}  // namespace dbtest
