#include "StatementCache.h"

#include <QHashFunctions>

namespace plat::db::embedded {
namespace {
// Hashes of texts seen once are forgotten all at once past this many (a few hundred KiB), far
// more than the rules of any refresh.
constexpr size_t kSeenLimit = 1 << 16;
// Qt takes its fastest hash only with a seed; a fixed one keeps the hashes the same per run.
constexpr size_t kHashSeed = 0x9e3779b97f4a7c15u;
}  // namespace

size_t StatementCache::TextHash::operator()(std::string_view text) const noexcept {
    return qHashBits(text.data(), text.size(), kHashSeed);
}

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
    const size_t hash = TextHash{}(text) ^ static_cast<size_t>(kind);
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
    lru_.push_front(Entry{kind, std::string(text), batch, QString()});
    idx.emplace(lru_.front().text, lru_.begin());
    evict();
    return batch;
}

std::shared_ptr<CompiledBatch> StatementCache::getBatch(const QString& text) {
    if (auto it = sources_.find(text.constData());
        it != sources_.end() && it->second->source.size() == text.size()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->batch;
    }
    const QByteArray utf8 = text.toUtf8();
    std::shared_ptr<CompiledBatch> batch =
        get(Kind::Batch, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    // Only a string that owns its data: one over someone else's memory may change under it.
    if (batch->kept && text.data_ptr().isMutable() && lru_.front().batch == batch) {
        attachSource(lru_.begin(), text);
        evict();
    }
    return batch;
}

void StatementCache::attachSource(std::list<Entry>::iterator entry, const QString& source) {
    if (entry->source.constData() == source.constData()) return;
    detachSource(*entry);
    entry->source = source;
    sources_.emplace(source.constData(), entry);
    memory_ += static_cast<size_t>(source.size()) * sizeof(QChar);
}

void StatementCache::detachSource(Entry& entry) {
    if (entry.source.isNull()) return;
    sources_.erase(entry.source.constData());
    memory_ -= static_cast<size_t>(entry.source.size()) * sizeof(QChar);
    entry.source = QString();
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
        detachSource(last);
        last.batch->kept = false;
        memory_ -= last.batch->memory;
        lru_.pop_back();
    }
}

void StatementCache::clear() {
    for (Entry& e : lru_) e.batch->kept = false;
    batches_.clear();
    procedures_.clear();
    sources_.clear();
    lru_.clear();
    seen_.clear();
    memory_ = 0;
}

}  // namespace plat::db::embedded
