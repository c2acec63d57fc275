// Filling a record ID and a user into rule criteria: whatever the criteria and the values, the
// filled text splits into the same tokens as with harmless values, apart from the contents of
// strings and quoted names. A value that left its literal would add, remove or change a token.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kiv/rules/RulePlaceholders.h"
#include "platform/db/TsqlTokenizer.h"

namespace {

using plat::db::TsqlToken;
using plat::db::TsqlTokenizer;

QString literal(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

std::string filled(const QString& criteria, const QString& id, const QString& user) {
    const QString qId = literal(id), qUser = literal(user);
    const QString filledText = kiv::RulePlaceholders::fill(criteria, qId, qUser);
    return filledText.toStdString();
}

bool contentMayDiffer(TsqlToken::Kind kind) {
    return kind == TsqlToken::Kind::String || kind == TsqlToken::Kind::QuotedName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const QString criteria = QString::fromStdString(input.ConsumeRandomLengthString(4096));
    const QString id = QString::fromStdString(input.ConsumeRandomLengthString(256));
    const QString user = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    const std::string hostile = filled(criteria, id, user);
    const std::string harmless = filled(criteria, QStringLiteral("x"), QStringLiteral("y"));
    const auto a = TsqlTokenizer::tokenize(hostile);
    const auto b = TsqlTokenizer::tokenize(harmless);
    if (a.size() != b.size()) std::abort();
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].kind != b[k].kind) std::abort();
        if (contentMayDiffer(a[k].kind)) continue;
        if (hostile.compare(a[k].begin, a[k].end - a[k].begin, harmless, b[k].begin,
                            b[k].end - b[k].begin) != 0)
            std::abort();
    }
    return 0;
}
