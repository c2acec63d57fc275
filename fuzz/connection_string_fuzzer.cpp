// Connection strings: parsing any text is safe, and a value written with quoteValue comes back
// unchanged without adding or hiding a setting.
#include <cstdint>
#include <cstdlib>

#include "platform/db/ConnectionString.h"

using plat::db::ConnectionString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ConnectionString parsed(text);
    (void)parsed.value(QStringLiteral("Data Source"));
    (void)parsed.contains(QStringLiteral("Password"));
    (void)ConnectionString::isEmbeddedDataSource(text);

    // The input as a value between two fixed settings.
    const QString composed = QStringLiteral("Driver={x};Password=") +
                             ConnectionString::quoteValue(text) + QStringLiteral(";Trusted=no");
    const ConnectionString round(composed);
    if (round.value(QStringLiteral("Password")) != text ||
        round.value(QStringLiteral("Trusted")) != QLatin1String("no") ||
        round.value(QStringLiteral("Driver")) != QLatin1String("x"))
        std::abort();
    return 0;
}
