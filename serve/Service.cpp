/*
 * Moves the settings and the ticket key into the shared service.
 */
#include "Service.h"

namespace serve {

Service::Service(ServiceSettings settings, QByteArray ticketKey)
    : settings_(std::move(settings)), tickets_(std::move(ticketKey)) {}

}  // namespace serve
