/*
 * Turns a setting's list of sites into origins of one spelling and writes them into the page's
 * security header. Parsing gives up on the whole list at the first bad item, so the header is
 * built only from normalised origins.
 */
#include "FrameOrigins.h"

#include <QUrl>
#include <stdexcept>

namespace serve {

std::optional<QString> normalisedOrigin(const QString& text) {
    const QString trimmed = text.trimmed();
    // In the header a semicolon ends a directive and a space separates sources, so neither may get
    // into an origin.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('*')) ||
        trimmed.contains(QLatin1Char(';')) || trimmed.contains(QLatin1Char(' ')))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::nullopt;
    // A final slash is left out, and a port appears only if it was written, even when it is the
    // scheme's default.
    QString origin = scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower();
    if (url.port() != -1) origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

FrameOrigins FrameOrigins::parse(const QString& commaSeparated) {
    FrameOrigins result;
    // Empty items are skipped, as after a trailing comma, but an item of blanks alone is rejected.
    for (const QString& item : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<QString> origin = normalisedOrigin(item);
        if (!origin)
            throw std::invalid_argument("not an origin (scheme://host[:port], http or https): " +
                                        item.trimmed().toStdString());
        // Compared after normalising, so two spellings of one origin count once.
        if (!result.origins_.contains(*origin)) result.origins_.append(*origin);
    }
    return result;
}

QByteArray FrameOrigins::contentSecurityPolicy() const {
    const QString ancestors =
        origins_.isEmpty() ? QStringLiteral("'none'") : origins_.join(QLatin1Char(' '));
    return QByteArrayLiteral(
               "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
               "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors ") +
           ancestors.toLatin1();
}

}  // namespace serve
