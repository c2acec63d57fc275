#pragma once
// The batches and procedure bodies a connection has run, compiled, with the statements SQLite
// prepared for them. A forced refresh runs the same texts again and again, and splitting,
// rewriting and preparing are most of a small query's cost. SQLite prepares a kept statement
// again by itself when the schema has changed (also by another process).
//
// A text is kept from its second run on, so that texts that never come again (another record's
// rules) cost no more than without keeping. There is no limit to the number of texts kept, so
// that every rule of a refresh stays prepared however many there are; the memory they hold is
// bounded, and past the bound the texts used least recently go first.
#include <QString>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "CompiledBatch.h"

namespace plat::db::embedded {

class StatementCache {
  public:
    enum class Kind { Batch, Procedure };
    static constexpr size_t kDefaultBudget = size_t{64} << 20;  // bytes

    explicit StatementCache(size_t budget = kDefaultBudget) : budget_(budget) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The compiled form of `text`: the kept one (now the most recently used), or a new one,
    // kept when the text runs for the second time. The caller holds it while it runs, so that
    // an eviction in between cannot take it away.
    std::shared_ptr<CompiledBatch> get(Kind kind, std::string_view text);
    // get(Kind::Batch, the UTF-8 of `text`). A kept batch also holds the string it last came
    // in; the same string again (its data, which cannot change while shared) finds it without
    // converting or hashing the text.
    std::shared_ptr<CompiledBatch> getBatch(const QString& text);
    // Counts again the memory of a kept batch that prepared statements while it ran, and drops
    // the least recently used texts while the total is over the bound.
    void ran(CompiledBatch& batch);
    // Drops everything (the statements are finalized once no run holds them).
    void clear();
    // Bounds the bytes the kept texts hold; drops texts at once when over it.
    void setBudget(size_t bytes) {
        budget_ = bytes;
        evict();
    }

    struct Statistics {
        size_t kept = 0;      // texts kept
        size_t memory = 0;    // bytes they hold
        size_t compiled = 0;  // texts compiled so far
    };
    Statistics statistics() const { return {lru_.size(), memory_, compiled_}; }

  private:
    struct Entry {
        Kind kind;
        std::string text;
        std::shared_ptr<CompiledBatch> batch;
        QString source;  // the string a batch came in last, when it owns its data
    };
    // Qt's hash of bytes, which takes the processor's AES instructions where it has them:
    // several times faster than the standard one over a rule's few hundred bytes.
    struct TextHash {
        size_t operator()(std::string_view text) const noexcept;
    };
    using Index = std::unordered_map<std::string_view, std::list<Entry>::iterator, TextHash>;
    Index& index(Kind kind) { return kind == Kind::Batch ? batches_ : procedures_; }
    void evict();
    // Makes `source` the string `entry` (a batch's) came in last.
    void attachSource(std::list<Entry>::iterator entry, const QString& source);
    void detachSource(Entry& entry);

    size_t budget_;
    size_t memory_ = 0;
    size_t compiled_ = 0;
    std::list<Entry> lru_;  // most recently used first
    Index batches_;         // views into the entries' texts
    Index procedures_;
    std::unordered_map<const QChar*, std::list<Entry>::iterator> sources_;  // by their data
    // Texts run once so far, by hash and kind.
    std::unordered_set<size_t> seen_;
};

}  // namespace plat::db::embedded
