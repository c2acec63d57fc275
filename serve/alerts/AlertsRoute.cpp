/*
 * Answers a GET for the alerts of one record under one rule group. The caller is identified first,
 * a ticket then fixes group and record, and the values are checked before the worker's rule runner
 * starts, so a refused request runs no rule. The runner's answer becomes JSON together with what
 * StaffAnswer supplies for this caller.
 */
#include "alerts/AlertsRoute.h"

#include "Worker.h"
#include "alerts/AlertJson.h"
#include "auth/Caller.h"
#include "staff/StaffAnswer.h"

namespace serve {

namespace {

Response alerts(const Request& request, Worker& worker) {
    auto identified = identify(request, worker, TicketUse::Allowed);
    if (auto* refusal = std::get_if<Response>(&identified)) return std::move(*refusal);
    const Caller& caller = std::get<Caller>(identified);

    QString group = request.query.value(QStringLiteral("group"));
    QString id = request.query.value(QStringLiteral("id"));
    if (caller.ticket) {
        // A ticket is for its group and record alone.
        if ((!group.isNull() && group != caller.ticket->group) ||
            (!id.isNull() && id != caller.ticket->record))
            return unauthorized(QStringLiteral("the ticket is for another group or record"));
        // A ticket request may leave out both parameters; the ticket's own values then pass
        // through the same checks as query values.
        group = caller.ticket->group;
        id = caller.ticket->record;
    }
    // Only a null group is refused here. An empty one goes on to mayAsk(), which grants it to
    // staff clients.
    if (group.isNull())
        return Response::error(400, QStringLiteral("the parameter \"group\" is missing"));
    if (id.isEmpty())
        return Response::error(400, QStringLiteral("the parameter \"id\" is missing or empty"));
    if (id.size() > AlertsRoute::kMaxId)
        return Response::error(400,
                               QStringLiteral("the parameter \"id\" is longer than %1 characters")
                                   .arg(AlertsRoute::kMaxId));
    const QString url = request.query.value(QStringLiteral("url"));
    if (url.size() > AlertsRoute::kMaxUrl)
        return Response::error(400,
                               QStringLiteral("the parameter \"url\" is longer than %1 characters")
                                   .arg(AlertsRoute::kMaxUrl));
    if (!caller.mayAsk(group))
        return Response::error(
            403, QStringLiteral("this client may not ask for the rule group \"%1\"").arg(group));

    // The runner gets an empty text, not a null one, when no url was given.
    const AlertAnswer answer = worker.rules().run(
        group, id, caller.user, url.isNull() ? QStringLiteral("") : url, *request.stop);
    QJsonObject json = AlertJson::answer(answer, StaffAnswer::actions(caller, request, worker));
    StaffAnswer::addOverview(caller, worker, json);
    return Response::json(200, json);
}

}  // namespace

void AlertsRoute::install(Router& router) {
    router.add("GET", "/api/v1/alerts", alerts);
}

}  // namespace serve
