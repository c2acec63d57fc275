#include "StatementWatch.h"

#include <utility>

namespace plat::db::embedded {

StatementWatch::StatementWatch(sqlite3* db, int commandTimeoutSeconds, std::function<void()> tick,
                               int timeLimitSeconds, Stop& stop)
    : tick_(std::move(tick)), stop_(stop) {
    const Clock::time_point now = Clock::now();
    if (commandTimeoutSeconds > 0) timeout_ = now + std::chrono::seconds(commandTimeoutSeconds);
    if (timeLimitSeconds > 0) limit_ = now + std::chrono::seconds(timeLimitSeconds);
    nextTick_ = now + std::chrono::milliseconds(100);
    if (commandTimeoutSeconds <= 0 && timeLimitSeconds <= 0 && !tick_) return;
    db_ = db;
    sqlite3_progress_handler(db_, 10000, &StatementWatch::progress, this);
}

StatementWatch::~StatementWatch() {
    if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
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
            w.tick_();
        } catch (...) {
        }
    }
    return w.stop_ != Stop::None ? 1 : 0;
}

}  // namespace plat::db::embedded
