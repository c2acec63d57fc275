#pragma once
// What every worker shares, fixed before the server starts: the settings, the routes and the
// ticket signer. Read by all workers at once, changed by none.
#include <QString>
#include <chrono>

#include "auth/Tickets.h"
#include "http/Router.h"

namespace serve {

struct ServiceSettings {
    QString connectionString;  // holds the password: never shown
    std::chrono::seconds ticketLifetime{300};
};

class Service {
  public:
    Service(ServiceSettings settings, QByteArray ticketKey);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const ServiceSettings& settings() const { return settings_; }
    const TicketSigner& tickets() const { return tickets_; }
    // Filled by installRoutes before the server starts.
    Router& router() { return router_; }
    const Router& router() const { return router_; }

  private:
    ServiceSettings settings_;
    TicketSigner tickets_;
    Router router_;
};

// Every route of the service: each part adds its own.
void installRoutes(Router& router);

}  // namespace serve
