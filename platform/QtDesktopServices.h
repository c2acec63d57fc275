#pragma once
// The desktop services of a real Qt application: modal message boxes, popup menus at the mouse,
// the system clipboard, the beep, shell open (ShellLauncher) and the event loop.
#include <memory>

#include "DesktopServices.h"
#include "PlatformExport.h"
#include "ShellLauncher.h"

namespace plat {

class PLATFORM_EXPORT QtDesktopServices : public DesktopServices {
  public:
    // Installs itself on construction and restores the previous services on destruction.
    explicit QtDesktopServices(ShellLauncher launcher = ShellLauncher());
    ~QtDesktopServices() override;

    MsgAnswer messageBox(const QString& text, const QString& title, MsgButtons buttons,
                         MsgIcon icon) override;
    int popupMenu(const std::vector<MenuEntry>& entries) override;
    void clipboardClear() override;
    void clipboardSetText(const QString& text) override;
    void beep() override;
    long shellOpen(const QString& operation, const QString& file, const QString& parameters,
                   const QString& directory, int showMode) override;
    void processEvents() override;
    void setBusyCursor(bool busy) override;
    // A never-shown window covering the primary screen; Qt has no desktop widget of its own.
    QWidget* desktopWindow() override;

  private:
    DesktopServices* previous_ = nullptr;
    ShellLauncher launcher_;
    std::unique_ptr<QWidget> desktop_;
};

}  // namespace plat
