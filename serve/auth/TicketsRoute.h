#pragma once
// POST /api/v1/tickets, server to server with the client's token and the body
// {"group": G, "record": ID, "user": U} (user optional: the client's name): answers
// {"ticket": T, "expires": "2026-01-31T12:00:00Z"}, a ticket for that group, record and user
// that a page may hold (see Tickets).
#include "http/Router.h"

namespace serve {

class TicketsRoute {
  public:
    static void install(Router& router);
    static constexpr int kMaxUser = 128;
};

}  // namespace serve
