#pragma once
// The web panel's routes: GET /panel?ticket=T (the page; the ticket in its address is handed
// by the page's script to the alerts API) and GET /static/panel.js and /static/panel.css. The
// three files are built into the program (web.qrc). The page's Content-Security-Policy names
// the sites that may frame it (ServiceSettings::frameOrigins).
namespace serve {

class Router;

struct PanelRoutes {
    static void install(Router& router);
};

}  // namespace serve
