#pragma once
// Watches the statements of one batch through SQLite's progress handler: stops them at the
// command time-out, at the watch's time limit or on cancel(), and calls the watch's tick about
// ten times a second while they run. A statement waiting for another connection's lock is
// watched the same way (a busy handler in place of the plain busy time-out, which it keeps:
// the wait still ends after `busyMilliseconds`). Set for the life of the guard.
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

namespace plat::db::embedded {

// A watch's tick, shared so that a guard holds it at the cost of a count, not a copy.
using Tick = std::shared_ptr<const std::function<void()>>;

// Why the running batch was stopped.
enum class Stop { None, TimedOut, Cancelled };

class StatementWatch {
  public:
    // `stop` is where the reason goes (and where a cancellation is asked for); it must outlive
    // the guard. No time-out or limit for seconds <= 0; no tick when `tick` is null.
    StatementWatch(sqlite3* db, int commandTimeoutSeconds, Tick tick,
                   int timeLimitSeconds, Stop& stop, int busyMilliseconds);
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;
    ~StatementWatch();

  private:
    using Clock = std::chrono::steady_clock;
    static int progress(void* self);
    static int busy(void* self, int count);

    sqlite3* db_ = nullptr;       // null: no handler set
    Tick tick_;  // held: the tick may replace the engine's watch while it runs
    Stop& stop_;
    Clock::time_point timeout_{};  // command time-out; epoch: none
    Clock::time_point limit_{};    // the watch's limit; epoch: none
    Clock::time_point nextTick_{};
    int busyMilliseconds_ = 0;
    Clock::time_point busySince_{};
};

}  // namespace plat::db::embedded
