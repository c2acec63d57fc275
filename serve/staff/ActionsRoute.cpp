/*
 * Runs a kept statement for a staff ticket. The caller is identified and checked first, then the
 * handle is taken from the store the workers share, and only then does the statement run on this
 * worker's database; a step that refuses ends the request with its own status.
 */
#include "staff/ActionsRoute.h"

#include <QDateTime>
#include <QJsonObject>
#include <string>

#include "Worker.h"
#include "auth/Caller.h"
#include "platform/RuntimeError.h"

namespace serve {

namespace {

Response perform(const Request& request, Worker& worker) {
    auto identified = identify(request, worker, TicketUse::Allowed);
    if (auto* refusal = std::get_if<Response>(&identified)) return std::move(*refusal);
    const Caller& caller = std::get<Caller>(identified);
    if (!caller.ticket)
        return unauthorized(
            QStringLiteral("an action needs the ticket its alerts were answered to"));
    if (!caller.client.staff)
        return Response::error(403,
                               QStringLiteral("only a staff client's tickets perform actions"));

    // The prefix route matches only longer paths, so at least one character is left as the handle.
    const std::string handle =
        request.path.substr(std::char_traits<char>::length(ActionsRoute::kPrefix));
    // Taking comes after the staff checks, so a refused caller does not use up the handle, and
    // before the run, so of two requests with one handle only one executes it. A statement that
    // fails has used its handle too.
    const ActionStore::Taken taken = worker.service().actions().take(
        QString::fromStdString(handle), request.query.value(QStringLiteral("ticket")),
        QDateTime::currentMSecsSinceEpoch());
    switch (taken.refusal) {
        case ActionStore::Refusal::None:
            break;
        case ActionStore::Refusal::Expired:
            return unauthorized(QStringLiteral("the action has expired: ask for the alerts again"));
        case ActionStore::Refusal::Unknown:
            return Response::error(
                404, QStringLiteral("no such action for this ticket (or it ran already)"));
    }
    try {
        worker.database().execute(taken.statement);
    } catch (const plat::RuntimeError& e) {
        return Response::error(500, QStringLiteral("the action failed: ") + e.description());
    }
    return Response::json(200, QJsonObject{{QStringLiteral("done"), true}});
}

}  // namespace

void ActionsRoute::install(Router& router) {
    router.addPrefix("POST", kPrefix, perform);
}

}  // namespace serve
