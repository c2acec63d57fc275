#pragma once
// Browser tickets: a short-lived, signed permission to read the alerts of one rule group for
// one record, as one user, given to a page instead of the client's token. A ticket is
// "v1.PAYLOAD.MAC": PAYLOAD the base64url of a JSON object naming the client, group, record,
// user and expiry (seconds since 1970), MAC the base64url of HMAC-SHA256 over "v1.PAYLOAD"
// with the service's key. Nothing is stored: any instance with the same key checks it.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace serve {

struct Ticket {
    QString client;
    QString group;
    QString record;
    QString user;
    qint64 expires = 0;  // seconds since 1970, UTC
};

class TicketSigner {
  public:
    explicit TicketSigner(QByteArray key);

    QString sign(const Ticket& ticket) const;
    // The ticket `text` stands for, when its MAC is right and it has not expired at `now`
    // (seconds since 1970); nullopt for anything else.
    std::optional<Ticket> verify(QStringView text, qint64 now) const;

  private:
    QByteArray mac(const QByteArray& signedPart) const;
    QByteArray key_;
};

}  // namespace serve
