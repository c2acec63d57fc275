/*
 * Stores session fields as text under lower-case names. assign(), the constructor and
 * loadEnvironment() all write through set(), so the latest writer wins. An unknown field reads as
 * an empty text, just like an empty one.
 */
#include "SessionValues.h"

const QString SessionValues::kPassword = QStringLiteral("lvSession.SQLUserPassword");
const QString SessionValues::kCurrentId = QStringLiteral("lvSession.CurrentId");

SessionValues::SessionValues() {
    set(QStringLiteral("lvSession.UserId"), QStringLiteral("MANAGER"));
    set(QStringLiteral("lvSession.LevelSystem"), QStringLiteral("8"));
    set(QStringLiteral("lvSession.LevelMembership"), QStringLiteral("8"));
    set(QStringLiteral("lvSession.MasterVersion"), QStringLiteral("10.6.15"));
}

QString SessionValues::get(const QString& field) const {
    return values_.value(field.toLower());
}

void SessionValues::set(const QString& field, const QString& text) {
    values_.insert(field.toLower(), text);
}

bool SessionValues::assign(const QString& fieldEqualsText) {
    const qsizetype eq = fieldEqualsText.indexOf(QLatin1Char('='));
    // "A=b=c" stores b=c under a; "=b" and "b" are refused.
    if (eq <= 0) return false;
    set(fieldEqualsText.left(eq).trimmed(), fieldEqualsText.mid(eq + 1));
    return true;
}

void SessionValues::loadEnvironment() {
    // A variable that is set but empty also counts and replaces an earlier password.
    if (qEnvironmentVariableIsSet(kPasswordVariable))
        set(kPassword, qEnvironmentVariable(kPasswordVariable));
}

bool SessionValues::isSecret(const QString& field) {
    // Trimmed as in assign(), so that spaces around the name do not keep the value from being
    // masked.
    return field.trimmed().compare(kPassword, Qt::CaseInsensitive) == 0;
}

QString SessionValues::shown(const QString& field, const QString& value) const {
    if (!isSecret(field)) return value;
    return value.isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("(given)");
}
