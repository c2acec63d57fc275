/*
 * Picks the handler for a request from the stored routes, exact paths first and prefixes only if
 * no exact path matched. One pass gathers both the route whose method fits and the methods
 * registered for the path, which tell a 404 from a 405.
 */
#include "http/Router.h"

#include <QStringList>

namespace serve {

void Router::add(const std::string& method, const std::string& path, Handler handler) {
    routes_.push_back({method, path, false, std::move(handler)});
}

void Router::addPrefix(const std::string& method, const std::string& prefix, Handler handler) {
    routes_.push_back({method, prefix, true, std::move(handler)});
}

Response Router::route(const Request& request, Worker& worker) const {
    // Exact routes first, then the longest matching prefix.
    const Route* found = nullptr;
    std::vector<std::string> allowed;
    auto consider = [&](bool prefix) {
        size_t best = 0;
        for (const Route& r : routes_) {
            if (r.prefix != prefix) continue;
            // The path must be longer than the prefix, so "/icons/" alone does not match the
            // prefix "/icons/".
            const bool matches = prefix ? request.path.size() > r.path.size() &&
                                              request.path.compare(0, r.path.size(), r.path) == 0
                                        : request.path == r.path;
            if (!matches || (prefix && r.path.size() < best)) continue;
            // A longer prefix discards what shorter ones gathered: for "/a/b/c", "/a/b/" replaces
            // "/a/", and a method known only to "/a/" is then answered 405.
            if (prefix && r.path.size() > best) {
                best = r.path.size();
                allowed.clear();
                found = nullptr;
            }
            allowed.push_back(r.method);
            if (r.method == request.method) found = &r;
        }
    };
    consider(false);
    // A path with an exact route never reaches the prefixes, even when it was asked with another
    // method.
    if (allowed.empty()) consider(true);
    if (found) return found->handler(request, worker);
    if (allowed.empty())
        return Response::error(
            404, QStringLiteral("no such resource: ") + QString::fromStdString(request.path));
    std::string allow;
    for (const std::string& m : allowed) allow += (allow.empty() ? "" : ", ") + m;
    Response r = Response::error(
        405, QStringLiteral("method %1 is not allowed here; use %2")
                 .arg(QString::fromStdString(request.method), QString::fromStdString(allow)));
    r.headers.emplace_back("Allow", allow);
    return r;
}

}  // namespace serve
