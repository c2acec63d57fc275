#pragma once
// Prepared statements a connection keeps for reuse, keyed by their text. A forced refresh runs
// the same texts again and again, and preparing is a good part of a small query's cost. SQLite
// prepares a kept statement again by itself when the schema has changed (also by another
// process).
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace plat::db::embedded {

// A statement while it runs: a kept one is reset (releasing its locks) and its values cleared
// when done, any other finalized.
class StatementLease {
  public:
    StatementLease() = default;
    StatementLease(sqlite3_stmt* st, bool* inUse) : st_(st), inUse_(inUse) {}
    StatementLease(StatementLease&& other) noexcept
        : st_(std::exchange(other.st_, nullptr)), inUse_(other.inUse_) {}
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease();
    sqlite3_stmt* get() const { return st_; }

  private:
    sqlite3_stmt* st_ = nullptr;
    bool* inUse_ = nullptr;
};

class StatementCache {
  public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The first statement of the text [p, end) and in `tail` where it ends: a kept one when
    // this text was prepared before, else a new one, kept when the text runs for the second
    // time. A null statement when the text holds none; nothing when SQLite cannot prepare it.
    std::optional<StatementLease> acquire(sqlite3* db, const char* p, const char* end,
                                          const char** tail);
    // Finalizes every kept statement.
    void clear();

  private:
    struct Entry {
        sqlite3_stmt* st = nullptr;
        size_t length = 0;  // of the text the statement was prepared from
        bool inUse = false;
    };
    void evictOne();

    std::unordered_map<std::string, Entry> entries_;
    // Texts run once so far (by hash): a text is kept from its second run on, so that texts
    // that never come again (another record's rules) cost no more than without keeping.
    std::unordered_set<size_t> seen_;
    unsigned random_ = 2463534242u;
};

}  // namespace plat::db::embedded
