#include "StatementCache.h"

namespace plat::db::embedded {
namespace {
// Hashes of texts seen once are forgotten all at once past this many (a few hundred KiB), far
// more than the rules of any refresh.
constexpr size_t kSeenLimit = 1 << 16;
}  // namespace

std::shared_ptr<CompiledBatch> StatementCache::get(Kind kind, std::string_view text) {
    Index& idx = index(kind);
    if (auto it = idx.find(text); it != idx.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->batch;
    }
    ++compiled_;
    auto batch =
        std::make_shared<CompiledBatch>(kind == Kind::Batch ? compileBatch(std::string(text))
                                                            : compileProcedure(std::string(text)));
    const size_t hash = std::hash<std::string_view>{}(text) ^ static_cast<size_t>(kind);
    if (seen_.insert(hash).second) {
        if (seen_.size() > kSeenLimit) {
            seen_.clear();
            seen_.insert(hash);
        }
        return batch;
    }
    batch->kept = true;
    batch->memory = memoryOf(*batch) + text.size();
    memory_ += batch->memory;
    lru_.push_front(Entry{kind, std::string(text), batch});
    idx.emplace(lru_.front().text, lru_.begin());
    evict();
    return batch;
}

void StatementCache::ran(CompiledBatch& batch) {
    if (!batch.kept || !batch.grew) return;
    batch.grew = false;
    const size_t before = batch.memory;
    batch.memory = memoryOf(batch);
    memory_ = memory_ - before + batch.memory;
    evict();
}

void StatementCache::evict() {
    // The most recently used text stays, whatever its size.
    while (memory_ > budget_ && lru_.size() > 1) {
        Entry& last = lru_.back();
        index(last.kind).erase(last.text);
        last.batch->kept = false;
        memory_ -= last.batch->memory;
        lru_.pop_back();
    }
}

void StatementCache::clear() {
    for (Entry& e : lru_) e.batch->kept = false;
    batches_.clear();
    procedures_.clear();
    lru_.clear();
    seen_.clear();
    memory_ = 0;
}

}  // namespace plat::db::embedded
