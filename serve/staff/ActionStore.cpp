/*
 * Keeps statements in memory under random handles and gives each out at most once, to the ticket
 * it was kept for. A hash map finds an entry by handle, and a set ordered by expiry finds the one
 * to drop first; both change together under one mutex, which the methods ending in Locked expect
 * to be held. No timer drops entries: an expired one still counts in the size until its ticket
 * asks for it or room is needed.
 */
#include "ActionStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <array>

namespace serve {

namespace {

QByteArray digestOf(const QString& ticket) {
    return QCryptographicHash::hash(ticket.toUtf8(), QCryptographicHash::Sha256);
}

// Equal digests, compared in a time that does not depend on where they differ.
bool sameDigest(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

std::string newHandle() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    const QByteArray raw(reinterpret_cast<const char*>(bits.data()),
                         static_cast<qsizetype>(sizeof bits));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

}  // namespace

ActionStore::ActionStore(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

QString ActionStore::keep(const QString& ticket, const QString& user, const QString& statement,
                          std::int64_t nowMs, std::int64_t expiresMs) {
    std::string handle = newHandle();
    const QByteArray digest = digestOf(ticket);
    const std::lock_guard lock(mutex_);
    // Room is made before the insertion, so the count never passes the capacity.
    makeRoomLocked(nowMs);
    while (kept_.count(handle) != 0) handle = newHandle();
    kept_.emplace(handle, Kept{digest, user, statement, expiresMs});
    byExpiry_.emplace(expiresMs, handle);
    return QString::fromStdString(handle);
}

ActionStore::Taken ActionStore::take(const QString& handle, const QString& ticket,
                                     std::int64_t nowMs) {
    const std::string key = handle.toStdString();
    const QByteArray digest = digestOf(ticket);
    const std::lock_guard lock(mutex_);
    const auto it = kept_.find(key);
    // A missing handle and another ticket's handle get the same answer, and the entry is left
    // alone.
    if (it == kept_.end() || !sameDigest(it->second.ticketDigest, digest)) return {};
    if (it->second.expiresMs <= nowMs) {
        dropLocked(key);
        return {Refusal::Expired, {}, {}};
    }
    // The strings are moved out before the entry is erased; dropLocked reads only its expiry time,
    // which the moves leave intact.
    Taken taken{Refusal::None, std::move(it->second.statement), std::move(it->second.user)};
    dropLocked(key);
    return taken;
}

std::size_t ActionStore::size() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

void ActionStore::dropLocked(const std::string& handle) {
    const auto it = kept_.find(handle);
    if (it == kept_.end()) return;
    // The set's key needs the time stored in the map entry, so this comes before that entry is
    // erased.
    byExpiry_.erase({it->second.expiresMs, handle});
    kept_.erase(it);
}

void ActionStore::makeRoomLocked(std::int64_t nowMs) {
    // With 3 of 3 kept and two expired, both go; with none expired, one goes and 2 remain.
    if (kept_.size() < capacity_) return;
    // The expired ones first; when none has expired, the one closest to expiring.
    while (!byExpiry_.empty() && (byExpiry_.begin()->first <= nowMs || kept_.size() >= capacity_)) {
        const std::string handle = byExpiry_.begin()->second;
        dropLocked(handle);
    }
}

}  // namespace serve
