/*
 * Hands out a signed ticket to a client that shows its token. The JSON body names group, record
 * and optionally user; each is checked, then the client's right to the group, and only then is the
 * ticket signed. The record limit is the alerts route's own, so a ticket made here is not turned
 * down there for its record's length.
 */
#include "auth/TicketsRoute.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "Worker.h"
#include "alerts/AlertsRoute.h"
#include "auth/Caller.h"

namespace serve {

namespace {

// A text member of the body: a string, or a whole number for the record.
std::optional<QString> member(const QJsonObject& body, const QString& name) {
    // A missing name gives an undefined value, which is neither string nor number and so ends as
    // nullopt.
    const QJsonValue v = body.value(name);
    if (v.isString()) return v.toString();
    // toInteger() gives 0 for a number that is not whole, so 17 becomes "17", while 17.5 is
    // compared with 0 and refused.
    if (v.isDouble() && v.toDouble() == static_cast<double>(v.toInteger()))
        return QString::number(v.toInteger());
    return std::nullopt;
}

Response tickets(const Request& request, Worker& worker) {
    // Tickets are refused here: otherwise the holder of one could keep trading it for a fresh one
    // and outlast its expiry.
    auto identified = identify(request, worker, TicketUse::Refused);
    if (auto* refusal = std::get_if<Response>(&identified)) return std::move(*refusal);
    const Caller& caller = std::get<Caller>(identified);

    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Response::error(400, QStringLiteral("the body must be a JSON object: {\"group\": G, "
                                                   "\"record\": ID, \"user\": U}"));
    const QJsonObject body = document.object();
    const std::optional<QString> group = member(body, QStringLiteral("group"));
    const std::optional<QString> record = member(body, QStringLiteral("record"));
    // Only an absent user falls back to the client's name. One that is present with a wrong type,
    // such as true or null, stays nullopt and gives 400 below.
    std::optional<QString> user = body.contains(QStringLiteral("user"))
                                      ? member(body, QStringLiteral("user"))
                                      : std::optional<QString>(caller.client.name);
    // The group may be empty here; whether the client may use the blank group is left to mayAsk().
    if (!group || !record || record->isEmpty() || record->size() > AlertsRoute::kMaxId)
        return Response::error(400, QStringLiteral("\"group\" and \"record\" must be texts, the "
                                                   "record of 1 to %1 characters")
                                        .arg(AlertsRoute::kMaxId));
    if (!user || user->size() > TicketsRoute::kMaxUser)
        return Response::error(400,
                               QStringLiteral("\"user\" must be a text of at most %1 characters")
                                   .arg(TicketsRoute::kMaxUser));
    if (!caller.mayAsk(*group))
        return Response::error(
            403, QStringLiteral("this client may not ask for the rule group \"%1\"").arg(*group));

    // The lifetime's count is added to seconds as it stands, so the setting has to be a duration
    // in seconds.
    const qint64 expires =
        QDateTime::currentSecsSinceEpoch() + worker.service().settings().ticketLifetime.count();
    Ticket ticket{caller.client.name, *group, *record, *user, expires};
    // The page gets the expiry as UTC date text, while the ticket itself carries the same moment
    // in seconds.
    return Response::json(
        200, QJsonObject{{QStringLiteral("ticket"), worker.service().tickets().sign(ticket)},
                         {QStringLiteral("expires"),
                          QDateTime::fromSecsSinceEpoch(expires, Qt::UTC).toString(Qt::ISODate)}});
}

}  // namespace

void TicketsRoute::install(Router& router) {
    router.add("POST", "/api/v1/tickets", tickets);
}

}  // namespace serve
