#include "LiteralFilling.h"

#include <QVarLengthArray>
#include <array>
#include <utility>

namespace plat {
namespace {

using Standing = LiteralFilling::Standing;
using Context = Standing::Context;

// One way of reading SQL text, fed a character at a time.
class Reader {
  public:
    // nested: block comments nest and "--" also ends at a carriage return (the server);
    // otherwise the embedded engine's rules, with `name` as a quoted name.
    explicit Reader(bool nested) : nested_(nested) {}

    Standing standing() const { return {context_, closing_}; }

    void feed(QChar c, QChar next) {
        if (skip_) {  // second character of a two-character marker
            skip_ = false;
            return;
        }
        switch (context_) {
            case Context::Code:
                if (c == QLatin1Char('\'')) {
                    enter(Context::String, c);
                } else if (c == QLatin1Char('"')) {
                    enter(Context::QuotedName, c);
                } else if (c == QLatin1Char('[')) {
                    enter(Context::QuotedName, QLatin1Char(']'));
                } else if (c == QLatin1Char('`') && !nested_) {
                    enter(Context::QuotedName, c);
                } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                    enter(Context::LineComment, {});
                    skip_ = true;
                } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                    enter(Context::BlockComment, {});
                    depth_ = 1;
                    skip_ = true;
                }
                break;
            case Context::String:
            case Context::QuotedName:
                // A doubled closing quote stays inside; the second one is skipped.
                if (c == closing_) {
                    if (next == closing_)
                        skip_ = true;
                    else
                        context_ = Context::Code;
                }
                break;
            case Context::LineComment:
                if (c == QLatin1Char('\n') || (nested_ && c == QLatin1Char('\r')))
                    context_ = Context::Code;
                break;
            case Context::BlockComment:
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    skip_ = true;
                    if (!nested_ || --depth_ == 0) context_ = Context::Code;
                } else if (nested_ && c == QLatin1Char('/') && next == QLatin1Char('*')) {
                    skip_ = true;
                    ++depth_;
                }
                break;
        }
    }

  private:
    void enter(Context context, QChar closing) {
        context_ = context;
        closing_ = closing;
    }

    bool nested_;
    Context context_ = Context::Code;
    QChar closing_;
    int depth_ = 0;
    bool skip_ = false;
};

bool isLineBreak(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x85 || c.unicode() == 0x2028 ||
           c.unicode() == 0x2029;
}

// The literal as it may stand where the two readers are.
QString fitted(const QString& literal, LiteralFilling::InString inString, const Standing& embedded,
               const Standing& server) {
    if (embedded.context == Context::Code && server.context == Context::Code) return literal;
    const Standing* readers[] = {&embedded, &server};
    bool code = false, string = false, lineComment = false, blockComment = false;
    for (const Standing* r : readers) {
        code = code || r->context == Context::Code;
        string = string || r->context == Context::String;
        lineComment = lineComment || r->context == Context::LineComment;
        blockComment = blockComment || r->context == Context::BlockComment;
    }
    QString out;
    if (string && code)
        out = QStringLiteral("''");
    else if (string && inString == LiteralFilling::InString::Text)
        out = literal.mid(1, literal.size() - 2);  // its quotes already doubled
    else if (string)
        out = QString(literal).replace(QLatin1Char('\''), QStringLiteral("''"));
    else
        out = literal;
    QString closings;  // of the quoted names the readers stand in, each once
    for (const Standing* r : readers)
        if (r->context == Context::QuotedName && !closings.contains(r->closing))
            closings += r->closing;
    for (QChar closing : closings) out.replace(closing, QString(2, closing));
    if (blockComment) {
        QString broken;
        broken.reserve(out.size() + 4);
        for (QChar c : out) {
            if (!broken.isEmpty()) {
                const QChar prev = broken.back();
                if ((prev == QLatin1Char('*') && c == QLatin1Char('/')) ||
                    (prev == QLatin1Char('/') && c == QLatin1Char('*')))
                    broken += QLatin1Char(' ');
            }
            broken += c;
        }
        out = broken;
    }
    // A line break or a NUL ends a line comment for one reader or the other.
    if (lineComment || blockComment)
        for (QChar& c : out)
            if (isLineBreak(c)) c = QLatin1Char(' ');
    return out;
}

// Which characters may begin one of the names: a character whose lower case is the lower case
// of a name's first character. Characters below 128 are looked up in a table.
class FirstCharacters {
  public:
    explicit FirstCharacters(const std::vector<LiteralFilling::Placeholder>& placeholders) {
        for (const LiteralFilling::Placeholder& p : placeholders)
            if (!p.name.isEmpty()) lower_ += p.name.front().toLower();
        for (char16_t c = 0; c < 128; ++c) ascii_[c] = lower_.contains(QChar(c).toLower());
    }
    bool mayBegin(QChar c) const {
        return c.unicode() < 128 ? ascii_[c.unicode()] : lower_.contains(c.toLower());
    }

  private:
    QString lower_;
    std::array<bool, 128> ascii_{};
};

// Reads `text` once, calling found(at, k, embedded, server) for each placeholder k at offset `at`
// (the first of the list that matches there), and goes on after its name.
template <typename Found>
void scan(QStringView text, const std::vector<LiteralFilling::Placeholder>& placeholders,
          Found&& found) {
    Reader embedded(false), server(true);
    const FirstCharacters firsts(placeholders);
    qsizetype i = 0;
    while (i < text.size()) {
        int match = -1;
        if (firsts.mayBegin(text[i])) {
            const QStringView rest = text.mid(i);
            for (size_t k = 0; k < placeholders.size(); ++k) {
                const LiteralFilling::Placeholder& p = placeholders[k];
                if (!p.name.isEmpty() && rest.startsWith(p.name, p.nameCase)) {
                    match = static_cast<int>(k);
                    break;
                }
            }
        }
        if (match < 0) {
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            embedded.feed(text[i], next);
            server.feed(text[i], next);
            ++i;
            continue;
        }
        found(i, match, embedded.standing(), server.standing());
        // Names are made of letters, digits, "@", "{" and "}": none of them changes where a
        // reader stands, so the readers go on after the name as if it were not there.
        i += placeholders[static_cast<size_t>(match)].name.size();
    }
}

}  // namespace

LiteralFilling::Template::Template(QStringView text, const std::vector<Placeholder>& placeholders)
    : text_(text.toString()) {
    QString kept;  // the text without the names
    kept.reserve(text.size());
    qsizetype copied = 0;  // text before this position is already in `kept`
    qsizetype pieceStart = 0;
    scan(text, placeholders,
         [&](qsizetype at, int found, const Standing& embedded, const Standing& server) {
             kept += text.mid(copied, at - copied);
             const Placeholder& p = placeholders[static_cast<size_t>(found)];
             pieces_.push_back(
                 {kept.size() - pieceStart, found, p.inString, embedded, server});
             pieceStart = kept.size();
             copied = at + p.name.size();
         });
    kept += text.mid(copied);
    pieces_.push_back({kept.size() - pieceStart, -1, InString::Literal, {}, {}});
    text_ = std::move(kept);
}

LiteralFilling::Template LiteralFilling::Template::plain(QString text) {
    Template out;
    out.pieces_.push_back({text.size(), -1, InString::Literal, {}, {}});
    out.text_ = std::move(text);
    return out;
}

std::vector<LiteralFilling::Place> LiteralFilling::places(
    QStringView text, const std::vector<Placeholder>& placeholders) {
    std::vector<Place> out;
    scan(text, placeholders,
         [&](qsizetype at, int found, const Standing& embedded, const Standing& server) {
             out.push_back({at, found, embedded, server});
         });
    return out;
}

QString LiteralFilling::Template::fill(std::span<const QString* const> values) const {
    if (pieces_.size() <= 1) return text_;
    QVarLengthArray<QString, 8> fits;  // a rule has a few placeholders: no allocation for them
    qsizetype size = text_.size();
    for (const Piece& piece : pieces_) {
        if (piece.placeholder < 0) break;
        fits.push_back(fitted(*values[static_cast<size_t>(piece.placeholder)], piece.inString,
                              piece.embedded, piece.server));
        size += fits.back().size();
    }
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
        out += QStringView(text_).mid(at, pieces_[k].textLength);
        at += pieces_[k].textLength;
        if (k < static_cast<size_t>(fits.size())) out += fits[k];
    }
    return out;
}

QString LiteralFilling::fill(QStringView text, const std::vector<Placeholder>& placeholders) {
    std::vector<const QString*> values;
    values.reserve(placeholders.size());
    for (const Placeholder& p : placeholders) values.push_back(p.value);
    return Template(text, placeholders).fill(values);
}

QString LiteralFilling::literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

}  // namespace plat
