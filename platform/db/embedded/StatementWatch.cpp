#include "StatementWatch.h"

#include <thread>
#include <utility>

namespace plat::db::embedded {

StatementWatch::StatementWatch(sqlite3* db, int commandTimeoutSeconds, Tick tick,
                               int timeLimitSeconds, Stop& stop, int busyMilliseconds)
    : tick_(std::move(tick)), stop_(stop), busyMilliseconds_(busyMilliseconds) {
    const Clock::time_point now = Clock::now();
    if (commandTimeoutSeconds > 0) timeout_ = now + std::chrono::seconds(commandTimeoutSeconds);
    if (timeLimitSeconds > 0) limit_ = now + std::chrono::seconds(timeLimitSeconds);
    nextTick_ = now + std::chrono::milliseconds(100);
    if (commandTimeoutSeconds <= 0 && timeLimitSeconds <= 0 && !tick_) return;
    db_ = db;
    sqlite3_progress_handler(db_, 10000, &StatementWatch::progress, this);
    sqlite3_busy_handler(db_, &StatementWatch::busy, this);
}

StatementWatch::~StatementWatch() {
    if (!db_) return;
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_busy_timeout(db_, busyMilliseconds_);
}

// Called by SQLite while a lock is taken by another connection: 0 gives up (the statement fails
// as busy, or as cancelled or timed out when the watch stopped it), 1 tries again.
int StatementWatch::busy(void* self, int count) {
    auto& w = *static_cast<StatementWatch*>(self);
    if (progress(self) != 0) return 0;
    const Clock::time_point now = Clock::now();
    if (count == 0) w.busySince_ = now;
    if (now - w.busySince_ >= std::chrono::milliseconds(w.busyMilliseconds_)) return 0;
    // Short sleeps first, as SQLite's own time-out does, then steps that keep the tick going.
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? count + 1 : 10));
    return 1;
}

int StatementWatch::progress(void* self) {
    auto& w = *static_cast<StatementWatch*>(self);
    if (w.stop_ != Stop::None) return 1;
    const Clock::time_point now = Clock::now();
    if (w.timeout_ != Clock::time_point{} && now > w.timeout_) {
        w.stop_ = Stop::TimedOut;
        return 1;
    }
    if (w.limit_ != Clock::time_point{} && now > w.limit_) {
        w.stop_ = Stop::Cancelled;
        return 1;
    }
    if (w.tick_ && now >= w.nextTick_) {
        w.nextTick_ = now + std::chrono::milliseconds(100);
        // The tick is the caller's code; nothing of it may unwind through SQLite.
        try {
            (*w.tick_)();
        } catch (...) {
        }
    }
    return w.stop_ != Stop::None ? 1 : 0;
}

}  // namespace plat::db::embedded
