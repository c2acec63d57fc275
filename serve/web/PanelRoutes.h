#pragma once
// The web panel's routes: GET /panel (the page; its address carries the ticket, which the
// page's script hands to the alerts API) and GET /static/panel.js and /static/panel.css. The
// three files are built into the program.
#include "web/FrameOrigins.h"

namespace serve {

class Router;

// Adds the routes; `origins` are the sites that may show the panel in a frame.
void addPanelRoutes(Router& router, const FrameOrigins& origins);

}  // namespace serve
