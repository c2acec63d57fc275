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

// Runs `use(connection)` as statement 110 of `proc` after statement 100 took the shared
// connection; whether statement 110 succeeded. Without a connection (the lost-connection box
// has said why) statement 110 does not run.
template <class F>
bool onSharedConnection(plat::Procedure& proc, F&& use) {
    plat::db::Connection* cn = nullptr;
    if (!proc(100, [&] { cn = SharedConnection(true); }) || !cn) return false;
    return proc(110, [&] {
        plat::db::Connection& c = require(cn);
        fromClient([&] { use(c); });
    });
}

}  // namespace modSubroutines::detail
