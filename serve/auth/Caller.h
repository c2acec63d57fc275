#pragma once
// Who is asking: the API client behind a request, found from its bearer token
// ("Authorization: Bearer TOKEN") or from a browser ticket (the query parameter "ticket").
// Without either, or with a wrong or expired one, the request is refused with 401 and nothing
// runs.
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "auth/ApiClients.h"
#include "auth/Tickets.h"
#include "http/HttpMessage.h"

namespace serve {

class Worker;

struct Caller {
    ApiClient client;
    // The user that {user} stands for: the ticket's user, or the client's name.
    QString user;
    // Set when the request came with a ticket: it allows exactly its group and record.
    std::optional<Ticket> ticket;

    // Whether the client may ask for rule group `group` (exactly as the client row names it;
    // a staff client also for the blank group, the desktop rules).
    bool mayAsk(const QString& group) const;
};

enum class TicketUse { Refused, Allowed };

// The caller of `request`, or the 401 answer. A ticket counts only where `tickets` allows it.
std::variant<Caller, Response> identify(const Request& request, Worker& worker, TicketUse tickets);

// The 401 answer, with its WWW-Authenticate header.
Response unauthorized(const QString& message);

}  // namespace serve
