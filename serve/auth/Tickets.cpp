/*
 * Writes tickets as signed text and reads them back. sign() and verify() share the version prefix,
 * the encoding and the MAC function, and both compute the MAC over prefix and encoded payload
 * together, so changing any of these invalidates the tickets already handed out. verify() looks
 * into the payload only after the MAC has matched.
 */
#include "auth/Tickets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include "auth/Tokens.h"

namespace serve {

namespace {

// This alphabet has no '.', '+', '/' or '=', so dots can separate the parts and the ticket fits
// into a URL unescaped.
constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const QByteArray kVersion = QByteArrayLiteral("v1.");
// Bounds the work done on a text before its MAC is known to be right.
constexpr qsizetype kMaxTicket = 4096;

}  // namespace

TicketSigner::TicketSigner(QByteArray key) : key_(std::move(key)) {}

QByteArray TicketSigner::mac(const QByteArray& signedPart) const {
    return QMessageAuthenticationCode::hash(signedPart, key_, QCryptographicHash::Sha256);
}

QString TicketSigner::sign(const Ticket& t) const {
    const QJsonObject payload{{QStringLiteral("c"), t.client},
                              {QStringLiteral("g"), t.group},
                              {QStringLiteral("r"), t.record},
                              {QStringLiteral("u"), t.user},
                              {QStringLiteral("e"), t.expires}};
    const QByteArray signedPart =
        kVersion + QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(kEncoding);
    return QString::fromLatin1(signedPart + '.' + mac(signedPart).toBase64(kEncoding));
}

std::optional<Ticket> TicketSigner::verify(QStringView text, qint64 now) const {
    if (text.size() > kMaxTicket) return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    if (!bytes.startsWith(kVersion)) return std::nullopt;
    const qsizetype dot = bytes.lastIndexOf('.');
    // The last dot must lie beyond the prefix with a payload between. In "v1.abc" it is at 2 and
    // in "v1..abc" at 3; both are refused, as the prefix is 3 long.
    if (dot <= kVersion.size()) return std::nullopt;
    const QByteArray signedPart = bytes.first(dot);
    const auto given = QByteArray::fromBase64Encoding(
        bytes.mid(dot + 1), kEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!given || !Tokens::equal(given.decoded, mac(signedPart))) return std::nullopt;

    // Signed by this service: the payload is its own writing.
    const auto payload =
        QByteArray::fromBase64Encoding(bytes.mid(kVersion.size(), dot - kVersion.size()),
                                       kEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(payload.decoded).object();
    Ticket t;
    t.client = o.value(QStringLiteral("c")).toString();
    t.group = o.value(QStringLiteral("g")).toString();
    t.record = o.value(QStringLiteral("r")).toString();
    t.user = o.value(QStringLiteral("u")).toString();
    t.expires = o.value(QStringLiteral("e")).toInteger();
    // The expiry second itself is too late: with expires 1000 a ticket holds at 999 but not at
    // 1000. An empty group is let through, since staff clients may ask for the blank group.
    if (t.client.isEmpty() || t.record.isEmpty() || now >= t.expires) return std::nullopt;
    return t;
}

}  // namespace serve
