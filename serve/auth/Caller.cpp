/*
 * Turns a request into a Caller or into the response that refuses it. A ticket is verified by its
 * signature and then tied to a client row by name; a bearer token leads to the row by its hash.
 * Both ways look the client up in the database on each request, so disabling a client takes effect
 * at its next one.
 */
#include "auth/Caller.h"

#include <QDateTime>

#include "Worker.h"

namespace serve {

bool Caller::mayAsk(const QString& group) const {
    // Staff may also ask for the desktop rules, the blank group.
    return client.groups.contains(group, Qt::CaseSensitive) || (client.staff && group.isEmpty());
}

Response unauthorized(const QString& message) {
    Response r = Response::error(401, message);
    r.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"kiv-serve\"");
    return r;
}

std::variant<Caller, Response> identify(const Request& request, Worker& worker, TicketUse tickets) {
    const std::string_view authorization = request.header("Authorization");
    const bool hasTicket = request.query.contains(QStringLiteral("ticket"));
    // With both present it would be unclear whose rights count, so neither is tried.
    if (!authorization.empty() && hasTicket)
        return Response::error(400, QStringLiteral("give a token or a ticket, not both"));

    if (hasTicket) {
        if (tickets == TicketUse::Refused)
            return unauthorized(QStringLiteral("a ticket cannot be used here: give the token"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        std::optional<Ticket> ticket =
            worker.service().tickets().verify(request.query.value(QStringLiteral("ticket")), now);
        if (!ticket) return unauthorized(QStringLiteral("the ticket is not valid or has expired"));
        // A client disabled after it handed out the ticket no longer counts.
        std::optional<ApiClient> client =
            ApiClients(worker.database().connection()).byName(ticket->client);
        // The same text as for a bad ticket, so the answer does not tell that the client is
        // disabled or gone.
        if (!client) return unauthorized(QStringLiteral("the ticket is not valid or has expired"));
        // Braced initializers are evaluated left to right, so the user is copied before the ticket
        // is moved from.
        Caller caller{std::move(*client), ticket->user, std::move(ticket)};
        return caller;
    }

    constexpr std::string_view scheme = "Bearer ";
    // The size test comes first so that the comparison stays within the header: "Bearer " has 7
    // characters, and at least one must follow. The scheme matches in any letter case.
    if (authorization.size() <= scheme.size() ||
        QByteArrayView(authorization.data(), static_cast<qsizetype>(scheme.size()))
                .compare(QByteArrayView(scheme.data(), static_cast<qsizetype>(scheme.size())),
                         Qt::CaseInsensitive) != 0)
        return unauthorized(QStringLiteral("this needs \"Authorization: Bearer TOKEN\""));
    const QByteArrayView token =
        QByteArrayView(authorization.data() + scheme.size(),
                       static_cast<qsizetype>(authorization.size() - scheme.size()))
            .trimmed();
    std::optional<ApiClient> client = ApiClients(worker.database().connection()).byToken(token);
    if (!client) return unauthorized(QStringLiteral("the token is not valid"));
    // Copied before the next line moves the client away.
    QString user = client->name;
    return Caller{std::move(*client), std::move(user), std::nullopt};
}

}  // namespace serve
