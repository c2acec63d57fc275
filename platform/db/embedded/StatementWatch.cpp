#include "StatementWatch.h"

#include <thread>
#include <utility>

namespace plat::db::embedded {

void WatchSlot::install(sqlite3* db, int busyMilliseconds_) {
    busyMilliseconds = busyMilliseconds_;
    sqlite3_progress_handler(db, 10000, &WatchSlot::progress, this);
    sqlite3_busy_handler(db, &WatchSlot::busy, this);
}

int WatchSlot::progress(void* slot) {
    StatementWatch* w = static_cast<WatchSlot*>(slot)->current;
    return w ? w->check() : 0;
}

// Called by SQLite while a lock is taken by another connection: 0 gives up (the statement fails
// as busy, or as cancelled or timed out when the watch stopped it), 1 tries again.
int WatchSlot::busy(void* slot, int count) {
    auto& s = *static_cast<WatchSlot*>(slot);
    if (s.current && s.current->check() != 0) return 0;
    const Clock::time_point now = Clock::now();
    if (count == 0) s.busySince = now;
    if (now - s.busySince >= std::chrono::milliseconds(s.busyMilliseconds)) return 0;
    // Short sleeps first, as SQLite's own time-out does, then steps that keep the tick going.
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? count + 1 : 10));
    return 1;
}

StatementWatch::StatementWatch(WatchSlot& slot, int commandTimeoutSeconds, Tick tick,
                               int timeLimitSeconds, Stop& stop)
    : slot_(slot), previous_(slot.current), tick_(std::move(tick)), stop_(stop) {
    slot_.current = this;
    if (commandTimeoutSeconds <= 0 && timeLimitSeconds <= 0 && !tick_) return;
    active_ = true;
    const Clock::time_point now = Clock::now();
    if (commandTimeoutSeconds > 0) timeout_ = now + std::chrono::seconds(commandTimeoutSeconds);
    if (timeLimitSeconds > 0) limit_ = now + std::chrono::seconds(timeLimitSeconds);
    nextTick_ = now + std::chrono::milliseconds(100);
}

StatementWatch::~StatementWatch() {
    slot_.current = previous_;
}

int StatementWatch::check() {
    if (stop_ != Stop::None) return 1;
    if (!active_) return 0;
    const Clock::time_point now = Clock::now();
    if (timeout_ != Clock::time_point{} && now > timeout_) {
        stop_ = Stop::TimedOut;
        return 1;
    }
    if (limit_ != Clock::time_point{} && now > limit_) {
        stop_ = Stop::Cancelled;
        return 1;
    }
    if (tick_ && now >= nextTick_) {
        nextTick_ = now + std::chrono::milliseconds(100);
        // The tick is the caller's code; nothing of it may unwind through SQLite.
        try {
            (*tick_)();
        } catch (...) {
        }
    }
    return stop_ != Stop::None ? 1 : 0;
}

}  // namespace plat::db::embedded
