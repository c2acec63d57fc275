#pragma once
// The desktop's modal and shell services: message boxes, popup menus, clipboard, beep,
// shell open and letting pending window events run. One instance per process is installed;
// the application installs the Qt one, tests a recording double.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "PlatformExport.h"

namespace plat {

enum class MsgButtons { OK, YesNo };
enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgAnswer { OK, Yes, No };

struct MenuEntry {
    QString caption;
    bool enabled = true;
};

class PLATFORM_EXPORT DesktopServices {
  public:
    virtual ~DesktopServices();

    // Shows a modal box; `title` is already the title as shown (see showMessage).
    virtual MsgAnswer messageBox(const QString& text, const QString& title, MsgButtons buttons,
                                 MsgIcon icon) = 0;
    // Shows a popup menu at the mouse position; returns the chosen entry's index or -1.
    virtual int popupMenu(const std::vector<MenuEntry>& entries) = 0;
    // Clipboard operations raise a RuntimeError when the clipboard cannot be used.
    virtual void clipboardClear() = 0;
    virtual void clipboardSetText(const QString& text) = 0;
    virtual void beep() = 0;
    // Windows-style result: greater than 32 is success; otherwise 0, 2, 3, 5, 8, 11, 26-32.
    virtual long shellOpen(const QString& operation, const QString& file, const QString& parameters,
                           const QString& directory, int showMode) = 0;
    virtual void processEvents() = 0;
    virtual QWidget* desktopWindow() = 0;
    // Shows the busy cursor over every window until the matching call with false; calls nest.
    virtual void setBusyCursor(bool busy) = 0;

    // The installed services; raises nothing, but aborts if none is installed.
    static DesktopServices& current();
    // Installs `services` (not owned) and returns the previous one.
    static DesktopServices* install(DesktopServices* services);
};

// While one lives, the message boxes and menus shown on this thread belong to the window of
// `control` (centred on it and kept in front of it); the innermost one counts. A control opens
// one around the work that the user or the host starts in it.
class PLATFORM_EXPORT BoxOwner {
  public:
    explicit BoxOwner(QWidget* control);
    ~BoxOwner();
    BoxOwner(const BoxOwner&) = delete;
    BoxOwner& operator=(const BoxOwner&) = delete;

    // The top-level window of the innermost living owner's control; null when there is none
    // or its control is gone.
    static QWidget* window();

  private:
    QPointer<QWidget> control_;
    BoxOwner* outer_;
};

// The busy cursor of the installed services while one lives.
class PLATFORM_EXPORT BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Shows a message box through the installed services; an empty title shows `library`
// ("KIV", "KIVDetail"), the default caption of that library's boxes.
PLATFORM_EXPORT MsgAnswer showMessage(const QString& library, const QString& text,
                                      MsgButtons buttons = MsgButtons::OK,
                                      MsgIcon icon = MsgIcon::None, const QString& title = {});

// The line break used inside message texts.
inline const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace plat
