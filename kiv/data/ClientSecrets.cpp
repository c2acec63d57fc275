/*
 * Keeps two passwords per thread, the saved one and the one being tried, and masks both in texts
 * passed to maskSecrets.
 */
#include "ClientSecrets.h"

#include <QRegularExpression>

#include "ModulePrivate.h"
#include "platform/SecretMask.h"

namespace modSubroutines::detail {
namespace {

struct Secrets {
    QString saved;    // the open login's
    QString pending;  // the opening in progress's
};

thread_local Secrets t;

}  // namespace

PendingPassword::PendingPassword(const QString& password) : previous_(t.pending) {
    t.pending = password;
}

// Puts back the password that was pending before, so nested attempts work when they end in reverse
// order.
PendingPassword::~PendingPassword() {
    t.pending = previous_;
}

void keepPassword(const QString& password) {
    t.saved = password;
}

const QString& keptPassword() {
    return t.saved;
}

void forgetPassword() {
    t.saved.clear();
}

QString maskSecrets(QString text) {
    for (const QString* secret : {&t.pending, &t.saved})
        text = plat::SecretMask::hide(text, *secret);
    // A braced value is matched to its closing brace, with }} read as part of it, so PWD={a;b}}c}
    // is masked whole; a plain value ends at the next semicolon.
    static const QRegularExpression keyValue(
        QStringLiteral("\\b(Password|PWD)\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(keyValue, QStringLiteral("\\1=") + plat::SecretMask::mask());
    return text;
}

void resetSecrets() {
    t = Secrets{};
}

}  // namespace modSubroutines::detail
