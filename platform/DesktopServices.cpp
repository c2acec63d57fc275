/*
 * Holds the installed desktop services and forwards message boxes and the busy cursor to them.
 * install has to come before the first use of current, which otherwise aborts the process.
 * BoxOwner objects form a chain per thread, and the innermost one's control supplies the window.
 */
#include "DesktopServices.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
DesktopServices* g_services = nullptr;
thread_local BoxOwner* t_innermostOwner = nullptr;
}  // namespace

DesktopServices::~DesktopServices() = default;

DesktopServices& DesktopServices::current() {
    if (!g_services) {
        std::fputs("no desktop services installed\n", stderr);
        std::abort();
    }
    return *g_services;
}

// Hands back the replaced services so that the caller can reinstall them later; neither object is
// deleted here.
DesktopServices* DesktopServices::install(DesktopServices* services) {
    DesktopServices* previous = g_services;
    g_services = services;
    return previous;
}

BoxOwner::BoxOwner(QWidget* control) : control_(control), outer_(t_innermostOwner) {
    t_innermostOwner = this;
}

// Puts the enclosing owner back, so owners must end in reverse order of their creation, as scoped
// locals do.
BoxOwner::~BoxOwner() {
    t_innermostOwner = outer_;
}

QWidget* BoxOwner::window() {
    return t_innermostOwner && t_innermostOwner->control_ ? t_innermostOwner->control_->window()
                                                          : nullptr;
}

BusyCursor::BusyCursor() {
    DesktopServices::current().setBusyCursor(true);
}

BusyCursor::~BusyCursor() {
    DesktopServices::current().setBusyCursor(false);
}

MsgAnswer showMessage(const QString& library, const QString& text, MsgButtons buttons, MsgIcon icon,
                      const QString& title) {
    return DesktopServices::current().messageBox(text, title.isEmpty() ? library : title, buttons,
                                                 icon);
}

}  // namespace plat
