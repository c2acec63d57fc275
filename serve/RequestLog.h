#pragma once
// One line per request on standard error: time (UTC), method, path (without the query, which
// may hold a ticket), status and milliseconds, e.g.
//   2026-12-14T19:02:03.456Z GET /api/v1/alerts 200 3.1 ms
// Tokens and tickets never appear. Status 499: the client left before its answer.
#include <string>

namespace serve {

void logRequest(const std::string& method, const std::string& path, int status,
                double milliseconds);

}  // namespace serve
