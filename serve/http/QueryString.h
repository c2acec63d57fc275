#pragma once
// The query of a request target ("group=WEB&id=1001"): names and values percent-decoded ("+"
// is a blank), UTF-8. A query is refused as a whole when an escape is broken, a text is not
// UTF-8, or a name comes twice (which of two values counts would be a guess).
#include <QString>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace serve {

class QueryString {
  public:
    QueryString() = default;

    // The query after "?" (without it); nullopt when it is refused, with the reason in `error`.
    static std::optional<QueryString> parse(std::string_view query, QString& error);
    // A text percent-decoded ("+" as a blank) and read as UTF-8; nullopt when it is not.
    static std::optional<QString> decode(std::string_view text);

    bool contains(const QString& name) const;
    // The value of `name`, or a null QString when absent (an empty value is empty, not null).
    QString value(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& items() const { return items_; }

  private:
    std::vector<std::pair<QString, QString>> items_;
};

}  // namespace serve
