#pragma once
// The prologue every query helper shares: statement 100 takes the shared connection (opening it
// again once when it was lost), statement 110 runs the helper's work on it, with the client's
// texts masked.
#include "ClientSecrets.h"
#include "modSubroutines.h"
#include "platform/Procedure.h"
#include "platform/RuntimeError.h"
#include "platform/db/Connection.h"

namespace modSubroutines::detail {

// The connection, or error 91 when there is none.
inline plat::db::Connection& require(plat::db::Connection* cn) {
    if (!cn) throw plat::RuntimeError::objectNotSet();
    return *cn;
}

// Notes that the database cannot be reached for `reason`: whether to report it (when it could
// be reached until now, or, while it is still away, outside a QuietWhileAway).
bool noteAway(const QString& reason);
// Notes that the database was reached (the connection was opened).
void noteReached();
// Notes that a statement that may write ran: the database counts as reached outside a
// QuietWhileAway; inside one (a refresh) DatabaseReachedUnlessFailedSince decides.
void noteWriteRan();
// Whether the failure `error` of a statement on `connection` means the database cannot be
// reached: the connection is no longer open, or the driver says so.
bool meansAway(plat::db::Connection& connection, const plat::RuntimeError& error);

// Runs `use(connection)` as statement 110 of `proc` after statement 100 took the shared
// connection; whether statement 110 succeeded. Without a connection (the lost-connection notice
// has told why) statement 110 does not run. A failure that means the database cannot be reached
// is reported as noteAway decides.
template <class F>
bool onSharedConnection(plat::Procedure& proc, F&& use) {
    plat::db::Connection* cn = nullptr;
    if (!proc(100, [&] { cn = SharedConnection(true); }) || !cn) return false;
    bool away = false;
    const bool ran = proc(110, [&] {
        plat::db::Connection& c = *cn;
        try {
            fromClient([&] { use(c); });
        } catch (const plat::RuntimeError& e) {
            if (!meansAway(c, e)) throw;
            away = true;
            if (noteAway(e.description())) throw;
        }
    });
    return ran && !away;
}

}  // namespace modSubroutines::detail
