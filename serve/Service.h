#pragma once
// What every worker shares, fixed before the server starts: the settings, the routes and the
// ticket signer. Read by all workers at once, changed by none.
#include <QString>
#include <chrono>

#include "auth/Tickets.h"
#include "http/Router.h"
#include "staff/ActionStore.h"
#include "web/FrameOrigins.h"

namespace serve {

struct ServiceSettings {
    QString connectionString;  // holds the password: never shown
    std::chrono::seconds ticketLifetime{300};
    FrameOrigins frameOrigins;                 // the sites that may frame the web panel
    std::chrono::seconds actionLifetime{300};  // how long a staff action's handle lives
};

class Service {
  public:
    Service(ServiceSettings settings, QByteArray ticketKey);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const ServiceSettings& settings() const { return settings_; }
    const TicketSigner& tickets() const { return tickets_; }
    // The SQL actions answered to staff tickets; locked inside, so every worker uses it.
    ActionStore& actions() const { return actions_; }
    // Filled by installRoutes before the server starts.
    Router& router() { return router_; }
    const Router& router() const { return router_; }

  private:
    ServiceSettings settings_;
    TicketSigner tickets_;
    mutable ActionStore actions_;
    Router router_;
};

// Every route of the service: each part adds its own.
void installRoutes(Router& router);

}  // namespace serve
