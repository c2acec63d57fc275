#pragma once
// API tokens: random from the system's cryptographic generator, kept only as their SHA-256
// hash, compared in constant time.
#include <QByteArray>
#include <QByteArrayView>

namespace serve {

class Tokens {
  public:
    // A new token: "kiv_" and 43 characters of base64url (32 random bytes).
    static QByteArray make();
    // The hash stored for a token: SHA-256 in 64 lower-case hexadecimal digits.
    static QByteArray hash(QByteArrayView token);
    // Whether two byte strings are equal, in a time that depends only on their lengths.
    static bool equal(QByteArrayView a, QByteArrayView b);
    // `count` random bytes from the system's cryptographic generator.
    static QByteArray randomBytes(int count);
};

}  // namespace serve
