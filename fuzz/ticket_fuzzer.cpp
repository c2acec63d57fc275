// The ticket check: a text that is not a ticket signed with the key is never accepted, and a
// ticket signed for any fields reads back with exactly those fields until it expires.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "auth/Tickets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const serve::TicketSigner signer(QByteArray(32, 'k'));
    serve::Ticket t;
    t.client = QString::fromStdString(input.ConsumeRandomLengthString(64));
    t.group = QString::fromStdString(input.ConsumeRandomLengthString(32));
    t.record = QString::fromStdString(input.ConsumeRandomLengthString(64));
    t.user = QString::fromStdString(input.ConsumeRandomLengthString(64));
    t.expires = input.ConsumeIntegralInRange<qint64>(1, 1LL << 40);
    const QString text = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    // Arbitrary text: accepted only if it is the signer's own writing.
    if (const auto read = signer.verify(text, 0))
        if (signer.sign(*read) != text) std::abort();

    const QString signedText = signer.sign(t);
    const auto back = signer.verify(signedText, t.expires - 1);
    const bool valid = !t.client.isEmpty() && !t.record.isEmpty();
    if (back.has_value() != valid) std::abort();
    if (back && (back->client != t.client || back->group != t.group || back->record != t.record ||
                 back->user != t.user || back->expires != t.expires))
        std::abort();
    if (signer.verify(signedText, t.expires)) std::abort();
    return 0;
}
