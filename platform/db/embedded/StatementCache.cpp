#include "StatementCache.h"

namespace plat::db::embedded {
namespace {
constexpr size_t kKeptStatements = 256;
}

StatementLease::~StatementLease() {
    if (!st_) return;
    if (inUse_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(st_);
    }
}

std::optional<StatementLease> StatementCache::acquire(sqlite3* db, const char* p, const char* end,
                                                      const char** tail) {
    const std::string_view text(p, static_cast<size_t>(end - p));
    const size_t hash = std::hash<std::string_view>{}(text);
    bool keep = false;
    if (seen_.insert(hash).second) {
        if (seen_.size() > 4 * kKeptStatements) {
            seen_.clear();
            seen_.insert(hash);
        }
    } else {
        auto it = entries_.find(std::string(text));
        if (it == entries_.end()) {
            keep = true;
        } else if (!it->second.inUse) {
            it->second.inUse = true;
            *tail = p + it->second.length;
            return std::optional<StatementLease>(std::in_place, it->second.st, &it->second.inUse);
        }
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, p, static_cast<int>(end - p), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                           &st, tail) != SQLITE_OK)
        return std::nullopt;
    // A text seen once so far, one already running or one without a statement is not kept.
    if (!st || !keep) return std::optional<StatementLease>(std::in_place, st, nullptr);
    if (entries_.size() >= kKeptStatements) evictOne();
    auto& entry = entries_[std::string(text)];
    entry = {st, static_cast<size_t>(*tail - p), true};
    return std::optional<StatementLease>(std::in_place, st, &entry.inUse);
}

// Drops one statement that is not in use, picked at random: under a cyclic use of more texts
// than are kept, a random choice still leaves some hits where the oldest-first one has none.
void StatementCache::evictOne() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    const size_t buckets = entries_.bucket_count();
    for (size_t n = 0; n < buckets; ++n) {
        const size_t b = (random_ + n) % buckets;
        for (auto it = entries_.begin(b); it != entries_.end(b); ++it) {
            if (it->second.inUse) continue;
            sqlite3_finalize(it->second.st);
            entries_.erase(it->first);
            return;
        }
    }
}

void StatementCache::clear() {
    for (auto& [text, entry] : entries_) sqlite3_finalize(entry.st);
    entries_.clear();
    seen_.clear();
}

}  // namespace plat::db::embedded
