/*
 * Reads connection strings into an ordered list of keys and values, and builds the string used for
 * a login. Reading and quoting are a pair: what quoteValue braces, the constructor takes apart
 * again, so a change to one must be matched in the other. Duplicate keys stay in the list, and the
 * lookup decides which one counts.
 */
#include "ConnectionString.h"

namespace plat::db {

ConnectionString::ConnectionString(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        // Text left without an equals sign has no value and is dropped.
        if (eq < 0) break;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        QString value;
        // At the end of the text this is a null character, which matches no quote, so "Key="
        // stores an empty value.
        const QChar open = i < n ? text[i] : QChar();
        if (open == QLatin1Char('\'') || open == QLatin1Char('"') || open == QLatin1Char('{')) {
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    // A doubled closing character stands for itself.
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Whatever stands between the closing quote and the next semicolon is skipped.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            const qsizetype stop = semi < 0 ? n : semi;
            value = text.mid(i, stop - i).trimmed();
            // May become n + 1 after the last value, which still ends the loop.
            i = stop + 1;
        }
        if (!key.isEmpty()) entries_.emplace_back(key, value);
    }
}

QString ConnectionString::value(const QString& key) const {
    // Searched from the back so that the last entry wins: "A=1;a=2" gives 2 for "A".
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) return it->second;
    return {};
}

bool ConnectionString::contains(const QString& key) const {
    for (const auto& e : entries_)
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ConnectionString::quoteValue(const QString& value) {
    // Blanks at either end also need braces, because the constructor trims unquoted values.
    const bool plain = !value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')) &&
                       !value.startsWith(QLatin1Char('"')) &&
                       !value.startsWith(QLatin1Char('\'')) &&
                       value.trimmed().size() == value.size();
    if (plain) return value;
    QString braced = value;
    // For example, a;b} becomes {a;b}}}: the constructor reads the first two closing braces as one
    // character and the third as the end.
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString ConnectionString::forLogin(const QString& dataSource, const QString& database,
                                   const QString& userId, const QString& password) {
    return QStringLiteral("Provider=MSDASQL;Application Name=KIV;Data Source=") +
           quoteValue(dataSource) + QStringLiteral(";Initial Catalog=") + quoteValue(database) +
           QStringLiteral(";User ID=") + quoteValue(userId) + QStringLiteral(";Password=") +
           quoteValue(password) + encryptionSetting();
}

QString ConnectionString::encryptionSetting() {
    // Trimmed first, so a variable holding only blanks counts as unset and adds no setting.
    const QString level = QString::fromLocal8Bit(qgetenv("KIV_TDS_ENCRYPTION")).trimmed();
    return level.isEmpty() ? QString() : QStringLiteral(";Encryption=") + quoteValue(level);
}

bool ConnectionString::isEmbeddedDataSource(const QString& dataSource) {
    const QString s = dataSource.trimmed();
    return s.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

}  // namespace plat::db
