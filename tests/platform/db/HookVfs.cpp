/*
 * Puts a thin layer between SQLite and its "unix" file layer, so that a test can run an action at
 * a chosen moment of file work. While a HookVfs object exists the layer is SQLite's default; each
 * file it opens is wrapped, and its calls go on to the unix layer's file. A few calls first report
 * a point, and the action armed for that point runs there, on the calling thread, before the call
 * goes on. The armed point, the action and the ran flag are shared by the whole process, so arming
 * again replaces what was armed before.
 */
#include "HookVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace dbtest {
namespace {

std::mutex armedMutex;
std::optional<HookVfs::Point> armedPoint;
std::function<void()> armedAction;
std::atomic<bool> actionRan{false};

sqlite3_vfs* unixVfs = nullptr;
sqlite3_vfs hookVfs;

// Runs the armed action when `point` is the armed one (outside the lock: the action may reach
// the layer again, through another connection).
void reach(HookVfs::Point point) {
    std::function<void()> action;
    {
        const std::lock_guard<std::mutex> lock(armedMutex);
        // With nothing armed the optional is empty and differs from every point, so the call
        // returns here.
        if (armedPoint != point) return;
        // Disarmed before the action runs, so a point reached again from within the action, or by
        // another thread, does not run it twice.
        armedPoint.reset();
        action = std::move(armedAction);
    }
    action();
    actionRan = true;
}

// SQLite allocates szOsFile bytes per file and sees only `base`, which must stay the first member
// for the casts to hold. On a 64-bit build the header takes 24 bytes (8 + 8 + 4, padded), and the
// unix layer's file begins at byte 24.
struct HookFile {
    sqlite3_file base;
    sqlite3_file* real;  // the unix layer's file, right after this header
    int flags;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<HookFile*>(f)->real;
}

int hookClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int hookRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int hookWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // The flags kept from the open tell a log file from the database file. The action runs before
    // these bytes are written.
    if (reinterpret_cast<HookFile*>(f)->flags & SQLITE_OPEN_WAL) reach(HookVfs::Point::WalWrite);
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int hookTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int hookSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int hookFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int hookLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int hookUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int hookCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int hookFileControl(sqlite3_file* f, int op, void* arg) {
    // Reached before the unix layer looks, so a file the action renames or removes is already gone
    // for this very look.
    if (op == SQLITE_FCNTL_HAS_MOVED) reach(HookVfs::Point::HasMovedLook);
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int hookSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int hookDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int hookShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int hookShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void hookShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int hookShmUnmap(sqlite3_file* f, int deleteFlag) {
    // Only an unmap that also asks for the shared memory file to be deleted counts as the point.
    if (deleteFlag) reach(HookVfs::Point::ShmUnmapDelete);
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int hookFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int hookUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

const sqlite3_io_methods hookMethods = {
    3,           hookClose,      hookRead,         hookWrite,
    hookTruncate, hookSync,      hookFileSize,     hookLock,
    hookUnlock,  hookCheckReservedLock, hookFileControl, hookSectorSize,
    hookDeviceCharacteristics, hookShmMap, hookShmLock, hookShmBarrier,
    hookShmUnmap, hookFetch,     hookUnfetch,
};

int hookOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    if (flags & SQLITE_OPEN_MAIN_DB) reach(HookVfs::Point::OpenMainFile);
    auto* file = reinterpret_cast<HookFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->flags = flags;
    const int rc = unixVfs->xOpen(unixVfs, name, file->real, flags, outFlags);
    // SQLite closes a file only if its pMethods is set, so after a failed open that left the real
    // file without methods the wrapper must have none either.
    file->base.pMethods = file->real->pMethods ? &hookMethods : nullptr;
    return rc;
}

int hookDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return unixVfs->xDelete(unixVfs, name, syncDir);
}

}  // namespace

HookVfs::HookVfs() {
    unixVfs = sqlite3_vfs_find("unix");
    hookVfs = *unixVfs;
    hookVfs.zName = "kiv-test-hook";
    hookVfs.pNext = nullptr;
    // Room for both the header and the unix layer's own file behind it; with less, the unix layer
    // would write past the allocation.
    hookVfs.szOsFile = static_cast<int>(sizeof(HookFile)) + unixVfs->szOsFile;
    hookVfs.xOpen = hookOpen;
    hookVfs.xDelete = hookDelete;
    // The 1 makes this the default layer, so connections that name no layer go through it.
    sqlite3_vfs_register(&hookVfs, 1);
}

HookVfs::~HookVfs() {
    sqlite3_vfs_unregister(&hookVfs);
    sqlite3_vfs_register(unixVfs, 1);
    const std::lock_guard<std::mutex> lock(armedMutex);
    armedPoint.reset();
    armedAction = nullptr;
}

// Clears the result of an earlier arming, so fired() speaks of this action only, and turns true
// once it has returned.
void HookVfs::armOnce(Point point, std::function<void()> action) {
    const std::lock_guard<std::mutex> lock(armedMutex);
    actionRan = false;
    armedPoint = point;
    armedAction = std::move(action);
}

bool HookVfs::fired() const {
    return actionRan;
}

}  // namespace dbtest
