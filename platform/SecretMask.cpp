/*
 * Scans a text for a secret from left to right and masks the occurrences that are not part of a
 * longer word.
 */
#include "SecretMask.h"

namespace plat {

const QString& SecretMask::mask() {
    static const QString text = QStringLiteral("********");
    return text;
}

QString SecretMask::hide(QString text, const QString& secret) {
    if (secret.isEmpty()) return text;
    const QString& mask = SecretMask::mask();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    const bool wordStart = isWordChar(secret.front());
    const bool wordEnd = isWordChar(secret.back());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(secret, from);
        if (at < 0) break;
        const qsizetype after = at + secret.size();
        // A side is checked only where the secret itself ends in a word character: "abc" is masked
        // in "PWD=abc;" but not in "abcd".
        const bool alone = (!wordStart || at == 0 || !isWordChar(text[at - 1])) &&
                           (!wordEnd || after == text.size() || !isWordChar(text[after]));
        if (alone) {
            text.replace(at, secret.size(), mask);
            // Resuming behind the mask keeps a secret such as "*" from matching inside it without
            // end.
            from = at + mask.size();
        } else {
            from = at + 1;
        }
    }
    return text;
}

}  // namespace plat
