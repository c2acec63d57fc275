#pragma once
// A KIV control's session with its host: the single-instance flags of the panel on this thread,
// the host user's level, and the opening of the shared connection with the login the host gives
// (the panel's start and the editor's start both open it this way).
#include <QString>
#include <cstdint>
#include <functional>

#include "kiv/KIVExport.h"

namespace plat {
class Procedure;
}

namespace kiv {

class KIV_EXPORT PanelSession {
  public:
    // The single-instance flags of this thread: a panel is running; a second one was started
    // while it ran.
    static bool panelInitialised();
    static bool duplicatePanel();
    // A panel starts: false, and the duplicate flag set, when one is running already; otherwise
    // the thread's panel is marked running.
    static bool claimPanel();
    // Whether a host of version `hostVersion` runs several panels on one thread (its first five
    // characters from "10.4." to "10.99" in text order).
    static bool runsSeveralPanels(const QString& hostVersion);
    // For such hosts the single-instance guard is off: a further panel starts normally.
    static void allowSeveralPanels();
    // A panel that had started ends: a duplicate clears its flag, the running one both.
    static void endPanel();

    // The host user's level: the leading number of the text, halves rounded to even; 0 when the
    // text does not begin with a number.
    static std::int32_t LevelFromText(const QString& text);

    // The SQL login the host gives (lvSession.SQLHostName, SQLDatabase, SQLUserId and
    // SQLUserPassword), read through `getValue` as statements `firstLine` to `firstLine` + 30.
    struct Login {
        QString dataSource;
        QString database;
        QString userId;
        QString password;
    };
    static Login readLogin(plat::Procedure& proc, int firstLine,
                           const std::function<QString(const QString&)>& getValue);
    // Opens the shared connection with `login` at `level` (see modSubroutines::
    // InitializeConnection) as statement `line`; whether it is open. The login's password is
    // dropped either way.
    static bool connect(plat::Procedure& proc, int line, Login& login, std::int32_t level);
};

}  // namespace kiv
