#pragma once
// Watches the statements of one batch through SQLite's progress handler: stops them at the
// command time-out, at the watch's time limit or on cancel(), and calls the watch's tick about
// ten times a second while they run. A statement waiting for another connection's lock is
// watched the same way, by a busy handler that also keeps the plain busy time-out: a wait ends
// after `busyMilliseconds`.
//
// The handlers are set once per connection (WatchSlot::install) and ask the slot for the
// batch's watch, which a StatementWatch guard is for its life: setting SQLite's handlers anew
// for every batch would cost more than a small kept statement.
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

namespace plat::db::embedded {

// Why the running batch was stopped.
enum class Stop { None, TimedOut, Cancelled };

// A watch's tick, shared so that a guard holds it at the cost of a count, not a copy.
using Tick = std::shared_ptr<const std::function<void()>>;

class StatementWatch;

// A connection's handlers and the watch of the batch it runs. Lives as long as the connection
// and does not move once installed.
struct WatchSlot {
    using Clock = std::chrono::steady_clock;

    // Sets the handlers of `db`, which must be closed before the slot goes; replaces its busy
    // time-out with one of `busyMilliseconds` kept by the busy handler.
    void install(sqlite3* db, int busyMilliseconds);

    StatementWatch* current = nullptr;  // the running batch's, if any
    int busyMilliseconds = 0;
    Clock::time_point busySince{};

  private:
    static int progress(void* slot);
    static int busy(void* slot, int count);
};

class StatementWatch {
  public:
    // Makes itself the slot's watch until destroyed (then the one before it is again). `stop`
    // is where the reason goes (and where a cancellation is asked for); it must outlive the
    // guard. No time-out or limit for seconds <= 0; no tick when `tick` is null.
    StatementWatch(WatchSlot& slot, int commandTimeoutSeconds, Tick tick, int timeLimitSeconds,
                   Stop& stop);
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;
    ~StatementWatch();

    // Non-zero once the batch is to stop: asked by SQLite every few thousand steps and while it
    // waits for a lock. Calls the tick when it is due.
    int check();

  private:
    using Clock = std::chrono::steady_clock;

    WatchSlot& slot_;
    StatementWatch* previous_;
    bool active_ = false;  // a time-out, a limit or a tick to look after
    Tick tick_;            // held: the tick may replace the engine's watch while it runs
    Stop& stop_;
    Clock::time_point timeout_{};  // command time-out; epoch: none
    Clock::time_point limit_{};    // the watch's limit; epoch: none
    Clock::time_point nextTick_{};
};

}  // namespace plat::db::embedded
