#pragma once
// GET /icons/N.png and /icons/N@2x.png: the icon library's picture N at 32 and 64 pixels,
// for the iconUrl and iconUrl2x of the alerts. No token needed: the pictures are public.
#include "http/Router.h"

namespace serve {

class IconsRoute {
  public:
    static void install(Router& router);
};

}  // namespace serve
