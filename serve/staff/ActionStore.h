#pragma once
// The SQL actions of the alerts answered to staff tickets, kept by the service under opaque
// handles: the browser receives a handle and sends it back to have the action run, and never
// sees the statement. A handle is bound to the ticket it was answered to, expires, and is
// used at most once. The store is shared by the worker threads.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace serve {

class ActionStore {
  public:
    // Why a handle was refused.
    enum class Refusal : std::uint8_t {
        None,     // taken: the statement is in the answer
        Unknown,  // never kept, already used, pushed out, or kept for another ticket
        Expired,  // kept for this ticket, but its time is up (it is dropped now)
    };
    struct Taken {
        Refusal refusal = Refusal::Unknown;
        QString statement;  // the kept statement, when taken
        QString user;       // the ticket's user it was kept for, when taken
    };

    // A store holding at most `capacity` handles; keeping one more first drops the expired
    // ones, then the one that expires first.
    explicit ActionStore(std::size_t capacity = 100000);
    ActionStore(const ActionStore&) = delete;
    ActionStore& operator=(const ActionStore&) = delete;

    // Keeps `statement` for the ticket `ticket` of `user` until `expiresMs` and returns its
    // handle: 22 characters of base64url over 128 random bits. Times are milliseconds since the
    // epoch; `nowMs` tells which handles have expired when room is needed.
    QString keep(const QString& ticket, const QString& user, const QString& statement,
                 std::int64_t nowMs, std::int64_t expiresMs);

    // Takes the statement kept under `handle` when it was kept for `ticket` and has not
    // expired at `nowMs`; a taken handle is gone. A handle of another ticket is refused as
    // unknown and stays for its own ticket.
    Taken take(const QString& handle, const QString& ticket, std::int64_t nowMs);

    // The number of handles kept.
    std::size_t size() const;

  private:
    struct Kept {
        QByteArray ticketDigest;  // SHA-256 of the ticket: the ticket itself is not kept
        QString user;
        QString statement;
        std::int64_t expiresMs = 0;
    };
    void dropLocked(const std::string& handle);
    void makeRoomLocked(std::int64_t nowMs);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
    std::set<std::pair<std::int64_t, std::string>> byExpiry_;
};

}  // namespace serve
