#pragma once
// Hides a secret (a login password) inside a text that is about to be shown, logged or raised,
// such as a driver's message that echoes the connection string.
#include <QString>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT SecretMask {
  public:
    // Replaces with `mask` every occurrence of `secret` that stands on its own, not inside a
    // longer word: drivers echo a password as a value ("PWD=secret;"), and a short password
    // inside an ordinary word is left alone so that messages stay readable.
    static QString hide(QString text, const QString& secret, const QString& mask);
};

}  // namespace plat
