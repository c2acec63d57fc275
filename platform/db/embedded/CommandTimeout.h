#pragma once
// The command time-out: SQLite's progress handler interrupts a statement once the deadline of
// the batch has passed. Set for the life of the guard.
#include <sqlite3.h>

#include <chrono>

namespace plat::db::embedded {

class CommandTimeout {
  public:
    // No deadline for `seconds` <= 0.
    CommandTimeout(sqlite3* db, int seconds) : db_(seconds > 0 ? db : nullptr) {
        if (!db_) return;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        sqlite3_progress_handler(db_, 10000, &CommandTimeout::expired, &deadline_);
    }
    CommandTimeout(const CommandTimeout&) = delete;
    CommandTimeout& operator=(const CommandTimeout&) = delete;
    ~CommandTimeout() {
        if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }

  private:
    static int expired(void* deadline) {
        return std::chrono::steady_clock::now() >
                       *static_cast<std::chrono::steady_clock::time_point*>(deadline)
                   ? 1
                   : 0;
    }

    sqlite3* db_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace plat::db::embedded
