#include "DesktopServices.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
DesktopServices* g_services = nullptr;
}

DesktopServices::~DesktopServices() = default;

DesktopServices& DesktopServices::current() {
    if (!g_services) {
        std::fputs("no desktop services installed\n", stderr);
        std::abort();
    }
    return *g_services;
}

DesktopServices* DesktopServices::install(DesktopServices* services) {
    DesktopServices* previous = g_services;
    g_services = services;
    return previous;
}

MsgAnswer showMessage(const QString& library, const QString& text, MsgButtons buttons, MsgIcon icon,
                      const QString& title) {
    return DesktopServices::current().messageBox(text, title.isEmpty() ? library : title, buttons,
                                                 icon);
}

}  // namespace plat
