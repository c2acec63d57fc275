// The shared connection's life: opening it with its start-up checks, handing it out (opening it
// again once when it was lost), releasing it, and the watch its statements run under.
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "ClientSecrets.h"
#include "ConnectionNotices.h"
#include "ModulePrivate.h"
#include "QuietWhileAway.h"
#include "SharedQuery.h"
#include "kiv/LogCategories.h"
#include "modSubroutines.h"
#include "platform/Procedure.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DatabaseAway.h"
#include "platform/db/Engine.h"

namespace modSubroutines {
namespace {

using detail::fromClient;
using detail::maskSecrets;
using plat::Procedure;
using plat::RuntimeError;
using plat::db::Connection;
using plat::db::ObjectState;

struct ConnectionState {
    std::unique_ptr<Connection> cnShared;
    // The session's login, for opening again (its password is kept with the secrets): saved by
    // the first opening that succeeds, kept through lost connections and failed re-openings,
    // forgotten only by ReleaseConnection.
    QString sSavedDataSource;
    QString sSavedDatabase;
    QString sSavedUserId;
    std::int32_t lSavedLevel = 0;
    // Set while Reconnect runs: a loss noticed inside the re-opening must not start another
    // one, or a server that accepts the login but drops every statement would recurse forever.
    bool bReconnecting = false;
    // The statement watch the shared connection is given, also when made again.
    std::function<void()> watchTick;
    int watchLimit = 0;
    int lockWait = 0;  // seconds, see BoundLockWait
    // The database could not be reached (the link lost, the file gone, the disk full) and has
    // not been since; why, as the client said it (masked).
    bool bAway = false;
    QString sAwayReason;
    // Why the last opening failed (masked).
    QString sOpenFailure;
    // How many QuietWhileAway live.
    int quiet = 0;
    // How many failures meant the database could not be reached.
    unsigned long awayFailures = 0;
};

thread_local ConnectionState t;

std::int16_t toInt16(std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        throw RuntimeError::overflow();
    return static_cast<std::int16_t>(value);
}

bool isOpen() {
    return t.cnShared && t.cnShared->state() == ObjectState::Open;
}

// Closes the shared connection when it is not closed; the saved login stays.
void closeShared() {
    if (t.cnShared && t.cnShared->state() != ObjectState::Closed) {
        qCDebug(lcConnection) << "connection closed";
        fromClient([&] { t.cnShared->close(); });
    }
}

}  // namespace

bool InitializeConnection(const QString& dataSource, const QString& database, const QString& userId,
                          const QString& password, std::int32_t level) {
    Procedure proc(MODULE_PROCEDURE("InitializeConnection"));
    bool result = true;
    const detail::PendingPassword pending(password);
    proc(100, [&] { closeShared(); });
    bool quietFailure = false;
    const bool opened = proc(110, [&] {
        if (!t.cnShared) {
            t.cnShared = plat::db::ConnectionFactory::create();
            t.cnShared->setWatch(t.watchTick, t.watchLimit);
            t.cnShared->setLockWait(t.lockWait);
        }
        t.cnShared->setConnectionTimeout(30);
        t.cnShared->setCommandTimeout(0);
        // The reason of an earlier failed opening is not this one's.
        t.sOpenFailure.clear();
        try {
            fromClient([&] {
                t.cnShared->open(
                    plat::db::ConnectionString::forLogin(dataSource, database, userId, password));
            });
        } catch (const RuntimeError& e) {
            t.sOpenFailure = e.description();
            // Re-opening a lost connection: the lost-connection notice that follows tells it.
            if (!t.bReconnecting) throw;
            qCInfo(lcConnection) << "re-opening failed:" << e.description();
            quietFailure = true;
        }
    }) && !quietFailure;
    if (!opened) {
        qCInfo(lcConnection) << "could not open the connection to" << dataSource << database;
        result = false;
    } else {
        proc(120, [&] {
            auto& errors = t.cnShared->errors();
            if (errors.empty()) return;
            const plat::db::DriverMessage first = errors.front();
            if (first.number > 0) {
                connectionNotices().refusedByDriver(first.number, maskSecrets(first.description));
                result = false;
            } else {
                t.cnShared->clearErrors();
            }
        });
        if (result) proc(130, [&] { result = CheckVersions(toInt16(level)); });
        if (result) {
            proc(140, [&] {
                result = ValidateSQLPrerequisites();
                if (!result) connectionNotices().missingObjects();
            });
        }
    }
    proc(150, [&] {
        if (result) {
            t.sSavedDataSource = dataSource;
            t.sSavedDatabase = database;
            t.sSavedUserId = userId;
            detail::keepPassword(password);
            t.lSavedLevel = level;
            detail::noteReached();
            qCInfo(lcConnection) << "connection opened to" << dataSource << database << "as"
                                 << userId;
        } else {
            closeShared();
        }
    });
    return result;
}

Connection* SharedConnection(bool reconnect) {
    Procedure proc(MODULE_PROCEDURE("SharedConnection"));
    Connection* result = nullptr;
    proc(100, [&] {
        if (isOpen()) result = t.cnShared.get();
    });
    if (result) return result;
    if (reconnect && !t.bReconnecting) {
        qCInfo(lcConnection) << "connection lost; opening it again";
        proc(110, [&] { Reconnect(); });
        return SharedConnection(false);
    }
    qCInfo(lcConnection) << "connection lost and not opened again";
    // Said once while the database stays away.
    if (detail::noteAway(t.sOpenFailure.isEmpty() ? QStringLiteral("The connection was lost.")
                                                  : t.sOpenFailure))
        proc(120, [&] { connectionNotices().connectionLost(); });
    return nullptr;
}

Connection* SharedConnectionIfOpen() {
    return isOpen() ? t.cnShared.get() : nullptr;
}

void Reconnect() {
    Procedure proc(MODULE_PROCEDURE("Reconnect"));
    const QString dataSource = t.sSavedDataSource;
    const QString database = t.sSavedDatabase;
    const QString userId = t.sSavedUserId;
    const QString password = detail::keptPassword();
    const std::int32_t level = t.lSavedLevel;
    const bool wasReconnecting = t.bReconnecting;
    t.bReconnecting = true;
    const detail::PendingPassword pending(password);
    proc(100, [&] { closeShared(); });
    bool reopened = false;
    proc(110, [&] {
        reopened = InitializeConnection(dataSource, database, userId, password, level);
    });
    if (reopened) qCInfo(lcConnection) << "connection re-opened";
    t.bReconnecting = wasReconnecting;
}

bool ReleaseConnection() {
    Procedure proc(MODULE_PROCEDURE("ReleaseConnection"));
    proc(100, [&] { closeShared(); });
    qCDebug(lcConnection) << "connection released";
    t.sSavedDataSource.clear();
    t.sSavedDatabase.clear();
    t.sSavedUserId.clear();
    detail::forgetPassword();
    t.lSavedLevel = 0;
    return true;
}

bool DatabaseAway() {
    return t.bAway;
}

QString DatabaseAwayReason() {
    return t.sAwayReason;
}

unsigned long DatabaseAwayFailures() {
    return t.awayFailures;
}

void DatabaseReachedUnlessFailedSince(unsigned long failures) {
    if (t.awayFailures == failures) detail::noteReached();
}

bool detail::noteAway(const QString& reason) {
    ++t.awayFailures;
    t.sAwayReason = reason;
    if (t.bAway) return t.quiet == 0;
    qCInfo(lcConnection) << "the database cannot be reached:" << reason;
    t.bAway = true;
    return true;
}

QuietWhileAway::QuietWhileAway() {
    ++t.quiet;
}

QuietWhileAway::~QuietWhileAway() {
    if (t.quiet > 0) --t.quiet;  // the module state may have been reset meanwhile
}

void detail::noteReached() {
    if (!t.bAway) return;
    qCInfo(lcConnection) << "the database is reached again";
    t.bAway = false;
    t.sAwayReason.clear();
}

void detail::noteWriteRan() {
    if (t.quiet == 0) noteReached();
}

bool detail::meansAway(Connection& connection, const RuntimeError& error) {
    if (error.number() == plat::db::kOperationCancelled) return false;
    if (connection.state() == ObjectState::Closed) return true;
    const auto& messages = connection.errors();
    return std::any_of(messages.begin(), messages.end(), plat::db::meansDatabaseAway);
}

void WatchStatements(std::function<void()> tick, int timeLimitSeconds) {
    t.watchTick = std::move(tick);
    t.watchLimit = std::max(timeLimitSeconds, 0);
    if (t.cnShared) t.cnShared->setWatch(t.watchTick, t.watchLimit);
}

void BoundLockWait(int seconds) {
    t.lockWait = std::max(seconds, 0);
    if (t.cnShared) t.cnShared->setLockWait(t.lockWait);
}

void CancelStatement() {
    if (!t.cnShared) return;
    qCInfo(lcConnection) << "cancelling the running statement";
    t.cnShared->cancel();
}

void detail::resetConnection() {
    t = ConnectionState{};
}

}  // namespace modSubroutines
