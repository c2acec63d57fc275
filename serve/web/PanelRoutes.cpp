#include "web/PanelRoutes.h"

#include <QFile>
#include <memory>
#include <stdexcept>
#include <string>

#include "http/Router.h"

namespace serve {

namespace {

// A file of the panel, read from the program's resources.
std::string resource(const char* name) {
    QFile file(QStringLiteral(":/serve/web/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("the web panel's file is missing: ") + name);
    return file.readAll().toStdString();
}

// The headers every answer of the panel carries: no guessing of types, and no page address
// (with its ticket) handed on to the sites the panel links to.
void addCommonHeaders(Response& r) {
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
}

Response fileResponse(const std::shared_ptr<const std::string>& body, const char* type) {
    Response r;
    r.contentType = type;
    r.body = *body;
    addCommonHeaders(r);
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

}  // namespace

void addPanelRoutes(Router& router, const FrameOrigins& origins) {
    const auto page = std::make_shared<const std::string>(resource("panel.html"));
    const auto script = std::make_shared<const std::string>(resource("panel.js"));
    const auto style = std::make_shared<const std::string>(resource("panel.css"));
    const std::string policy = origins.contentSecurityPolicy().toStdString();

    router.add("GET", "/panel", [page, policy](const Request& request, Worker&) {
        if (request.query.value(QStringLiteral("ticket")).isEmpty())
            return Response::error(400, QStringLiteral("the panel needs a ticket: /panel?ticket=T"));
        Response r;
        r.contentType = "text/html; charset=utf-8";
        r.body = *page;
        addCommonHeaders(r);
        r.headers.emplace_back("Content-Security-Policy", policy);
        // The address holds a ticket: neither the page nor its address is kept by a cache.
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    });
    router.add("GET", "/static/panel.js", [script](const Request&, Worker&) {
        return fileResponse(script, "text/javascript; charset=utf-8");
    });
    router.add("GET", "/static/panel.css", [style](const Request&, Worker&) {
        return fileResponse(style, "text/css; charset=utf-8");
    });
}

}  // namespace serve
