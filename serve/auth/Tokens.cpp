#include "auth/Tokens.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

namespace serve {

QByteArray Tokens::randomBytes(int count) {
    // QRandomGenerator::system() reads the operating system's generator (getrandom), which is
    // meant for keys; the default generator is not.
    std::vector<quint32> words(static_cast<size_t>((count + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), count);
    std::fill(words.begin(), words.end(), 0u);
    return bytes;
}

QByteArray Tokens::make() {
    return QByteArrayLiteral("kiv_") +
           randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Tokens::hash(QByteArrayView token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

bool Tokens::equal(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace serve
