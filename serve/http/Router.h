#pragma once
// Which handler answers a request: routes by method and path, a path either exact
// ("/api/v1/alerts") or a prefix ending in "/" ("/icons/"). A path no route knows is 404; a
// known path asked with another method is 405 with the methods it takes. Each part of the
// service adds its own routes (see Routes.cpp); the router is filled before the server starts
// and only read afterwards, by every worker at once.
#include <functional>
#include <string>
#include <vector>

#include "http/HttpMessage.h"

namespace serve {

class Worker;

class Router {
  public:
    using Handler = std::function<Response(const Request&, Worker&)>;

    // Answers `method` on exactly `path`.
    void add(const std::string& method, const std::string& path, Handler handler);
    // Answers `method` on every path that begins with `prefix` (which ends in "/"); an exact
    // route of the same path wins.
    void addPrefix(const std::string& method, const std::string& prefix, Handler handler);

    Response route(const Request& request, Worker& worker) const;

  private:
    struct Route {
        std::string method;
        std::string path;
        bool prefix;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace serve
