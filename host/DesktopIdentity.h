#pragma once
// How kiv-host presents itself to the desktop: the names its settings live under, and the
// desktop entry's name and icon, so that the desktop matches the window to its menu entry
// (host/desktop/norvale-kiv-host.desktop; StartupWMClass there is the application name).
namespace DesktopIdentity {

constexpr const char* kApplicationName = "kiv-host";
constexpr const char* kOrganizationName = "norvale";
constexpr const char* kDesktopFileName = "norvale-kiv-host";  // also the icon's theme name

// Sets the application's names, desktop file name and window icon (the icon theme's, or the
// built-in copy of icon 4). Call once the application object exists.
void apply();

}  // namespace DesktopIdentity
