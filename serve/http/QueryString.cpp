#include "http/QueryString.h"

#include <QStringDecoder>
#include <string>

namespace serve {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<QString> QueryString::decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) return std::nullopt;
    // Present but empty is not absent.
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

std::optional<QueryString> QueryString::parse(std::string_view query, QString& error) {
    QueryString out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            if (end == query.size()) break;
            continue;
        }
        const size_t eq = pair.find('=');
        const std::optional<QString> name = decode(pair.substr(0, eq));
        const std::optional<QString> value =
            eq == std::string_view::npos ? decode({}) : decode(pair.substr(eq + 1));
        if (!name || !value) {
            error = QStringLiteral("the query holds a broken escape or text that is not UTF-8");
            return std::nullopt;
        }
        if (out.contains(*name)) {
            error = QStringLiteral("the query parameter \"%1\" is given twice").arg(*name);
            return std::nullopt;
        }
        out.items_.emplace_back(*name, *value);
        if (end == query.size()) break;
    }
    return out;
}

bool QueryString::contains(const QString& name) const {
    for (const auto& item : items_)
        if (item.first == name) return true;
    return false;
}

QString QueryString::value(const QString& name) const {
    for (const auto& item : items_)
        if (item.first == name) return item.second;
    return {};
}

}  // namespace serve
