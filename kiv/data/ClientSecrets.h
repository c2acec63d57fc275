#pragma once
// The login secret of the shared connection as the database client's texts must never show it:
// the saved password (kept for re-opening), the password of an opening in progress, and the
// masking of both in every text that comes from the engine or the driver.
#include <QString>

#include "platform/RuntimeError.h"

namespace modSubroutines::detail {

// Keeps a password being tried hidden in every report until the attempt is over.
class PendingPassword {
  public:
    explicit PendingPassword(const QString& password);
    ~PendingPassword();
    PendingPassword(const PendingPassword&) = delete;
    PendingPassword& operator=(const PendingPassword&) = delete;

  private:
    QString previous_;
};

// The password of the open login, kept so that a lost connection can be opened again, and
// hidden in reports for as long as it is kept.
void keepPassword(const QString& password);
const QString& keptPassword();
void forgetPassword();

// Hides the login secret in a text that came from the database client (the engine's or the
// driver's words): the password itself, and the value of a "Password=..." or "PWD=..." piece of
// a connection string. The module's own words never pass through it.
QString maskSecrets(QString text);

// Runs a call into the database client. An error it raises carries the engine's or the driver's
// texts, which may echo the login: they are masked before any procedure reports them.
template <class F>
decltype(auto) fromClient(F&& call) {
    try {
        return call();
    } catch (const plat::RuntimeError& e) {
        throw plat::RuntimeError(e.number(), maskSecrets(e.description()),
                                 maskSecrets(e.source()));
    }
}

}  // namespace modSubroutines::detail
