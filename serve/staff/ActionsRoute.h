#pragma once
// POST /api/v1/actions/HANDLE?ticket=T: a staff member performs an alert's SQL action. The
// service runs the statement it kept under HANDLE when it answered the alerts to ticket T
// (ActionStore), exactly as kept, on the worker's connection; the browser never sends SQL.
// Refused with 401 without a valid ticket or once the handle has expired, 403 for a ticket of
// a client that is not staff, 404 for a handle unknown to this ticket or already used.
namespace serve {

class Router;

struct ActionsRoute {
    static constexpr const char* kPrefix = "/api/v1/actions/";
    static void install(Router& router);
};

}  // namespace serve
