/*
 * Routes a request with this worker's own resources and turns exceptions into answers. Details go
 * to standard error, while the client gets only a fixed text.
 */
#include "Worker.h"

#include <cstdio>
#include <exception>

#include "platform/RuntimeError.h"

namespace serve {

// Members are built in the order of their declaration, so database_ exists before rules_ is given
// it, and rules_ is destroyed first.
Worker::Worker(const Service& service)
    : service_(service), database_(service.settings().connectionString), rules_(database_) {}

Worker::~Worker() = default;

Response Worker::answer(const Request& request) {
    try {
        return service_.router().route(request, *this);
    } catch (const plat::RuntimeError& e) {
        // The database client's errors never hold the password.
        std::fprintf(stderr, "kiv-serve: %s\n", e.description().toLocal8Bit().constData());
        return Response::error(
            503,
            QStringLiteral("the database cannot be reached or failed (see the service's log)"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiv-serve: %s\n", e.what());
        return Response::error(500, QStringLiteral("internal error"));
    }
}

}  // namespace serve
