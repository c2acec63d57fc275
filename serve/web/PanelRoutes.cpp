#include "web/PanelRoutes.h"

#include <QFile>
#include <memory>
#include <string>

#include "ServeError.h"
#include "Worker.h"
#include "http/Router.h"

// The resources of a static library are linked in only when named.
static void initWebResources() {
    Q_INIT_RESOURCE(web);
}

namespace serve {

namespace {

// A file of the panel, read from the program's resources.
std::shared_ptr<const std::string> resource(const char* name) {
    QFile file(QStringLiteral(":/serve/web/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw serveError(std::string("the web panel's file is missing: ") + name);
    return std::make_shared<const std::string>(file.readAll().toStdString());
}

// The page's address holds a ticket: the sites the panel links to are not told it.
void addReferrerPolicy(Response& r) {
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
}

Router::Handler staticFile(const char* name, const char* type) {
    return [body = resource(name), type](const Request&, Worker&) {
        Response r;
        r.contentType = type;
        r.body = *body;
        addReferrerPolicy(r);
        r.headers.emplace_back("Cache-Control", "no-cache");
        return r;
    };
}

}  // namespace

void PanelRoutes::install(Router& router) {
    initWebResources();
    router.add(
        "GET", "/panel", [page = resource("panel.html")](const Request& request, Worker& worker) {
            if (request.query.value(QStringLiteral("ticket")).isEmpty())
                return Response::error(400,
                                       QStringLiteral("the panel needs a ticket: /panel?ticket=T"));
            Response r;
            r.contentType = "text/html; charset=utf-8";
            r.body = *page;
            addReferrerPolicy(r);
            r.headers.emplace_back(
                "Content-Security-Policy",
                worker.service().settings().frameOrigins.contentSecurityPolicy().toStdString());
            return r;  // not cached (the server's default Cache-Control: no-store)
        });
    router.add("GET", "/static/panel.js", staticFile("panel.js", "text/javascript; charset=utf-8"));
    router.add("GET", "/static/panel.css", staticFile("panel.css", "text/css; charset=utf-8"));
}

}  // namespace serve
