#pragma once
// Hides a secret (a login password) inside a text that came from outside the system and is
// about to be shown, logged or raised, such as a driver's message that echoes the connection
// string. The system's own words are never passed through it.
#include <QString>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT SecretMask {
  public:
    // The one text that stands wherever a secret was hidden.
    static const QString& mask();

    // Replaces with mask() every occurrence of `secret` that stands on its own, not inside a
    // longer word: drivers echo a password as a value ("PWD=secret;"), and a short password
    // inside an ordinary word is left alone so that messages stay readable.
    static QString hide(QString text, const QString& secret);
};

}  // namespace plat
