// The service's routes, part by part. A new part adds its routes here, from files of its own.
#include "Service.h"
#include "alerts/AlertsRoute.h"
#include "auth/TicketsRoute.h"
#include "icons/IconsRoute.h"
#include "staff/ActionsRoute.h"
#include "web/PanelRoutes.h"

namespace serve {

namespace {

// For load balancers and monitors: the service is up (the database is not asked).
Response health(const Request&, Worker&) {
    return Response::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
}

}  // namespace

void installRoutes(Router& router) {
    router.add("GET", "/health", health);
    AlertsRoute::install(router);
    TicketsRoute::install(router);
    IconsRoute::install(router);
    PanelRoutes::install(router);
    ActionsRoute::install(router);
}

}  // namespace serve
