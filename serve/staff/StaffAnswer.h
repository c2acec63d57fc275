#pragma once
// What an answer to a staff ticket holds besides what every client gets: each alert whose
// action is SQL carries it as {"type": "SQL", "description": D, "handle": H}, its statement
// (with {ID} filled as the alert item fills it) kept on the server under H for this ticket
// (ActionStore); and the desktop rules' answer (the blank group) carries the record's
// "overview" text, as the panel shows it under the alerts. Other callers get neither.
#include <QJsonObject>

#include "alerts/AlertJson.h"

namespace serve {

struct Caller;
class Worker;
struct Request;

struct StaffAnswer {
    // Whether the caller is a staff client asking with a ticket.
    static bool applies(const Caller& caller);
    // The alert fields of a staff answer: keeps each SQL action for the request's ticket.
    static AlertJson::Extra actions(const Caller& caller, const Request& request, Worker& worker);
    // Adds "overview" to the answer of the blank group; a failing procedure adds a failure.
    static void addOverview(const Caller& caller, Worker& worker, QJsonObject& answer);
};

}  // namespace serve
