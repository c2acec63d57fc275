#pragma once
// GET /api/v1/alerts?group=G&id=ID[&url=URL] with the client's token, or
// GET /api/v1/alerts?ticket=T[&url=URL] with a browser ticket (a group or id given beside the
// ticket must be the ticket's own): the alerts of rule group G for record ID (see AlertJson).
#include "http/Router.h"

namespace serve {

class AlertsRoute {
  public:
    static void install(Router& router);
    // Longest accepted record ID and page address.
    static constexpr int kMaxId = 50;
    static constexpr int kMaxUrl = 2048;
};

}  // namespace serve
