#include "LiteralFilling.h"

namespace plat {
namespace {

// Where a reader of SQL text stands.
enum class Context { Code, String, QuotedName, LineComment, BlockComment };

// One way of reading SQL text, fed a character at a time.
class Reader {
  public:
    // nested: block comments nest and "--" also ends at a carriage return (the server);
    // otherwise the embedded engine's rules, with `name` as a quoted name.
    explicit Reader(bool nested) : nested_(nested) {}

    Context context() const { return context_; }
    QChar closing() const { return closing_; }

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

// The literal as it may stand where the readers are.
QString fitted(const LiteralFilling::Placeholder& placeholder, const Reader& embedded,
               const Reader& server) {
    const QString& literal = *placeholder.value;
    const Reader* readers[] = {&embedded, &server};
    bool code = false, string = false, lineComment = false, blockComment = false;
    for (const Reader* r : readers) {
        code = code || r->context() == Context::Code;
        string = string || r->context() == Context::String;
        lineComment = lineComment || r->context() == Context::LineComment;
        blockComment = blockComment || r->context() == Context::BlockComment;
    }
    QString out;
    if (string && code)
        out = QStringLiteral("''");
    else if (string && placeholder.inString == LiteralFilling::InString::Text)
        out = literal.mid(1, literal.size() - 2);  // its quotes already doubled
    else if (string)
        out = QString(literal).replace(QLatin1Char('\''), QStringLiteral("''"));
    else
        out = literal;
    QString closings;  // of the quoted names the readers stand in, each once
    for (const Reader* r : readers)
        if (r->context() == Context::QuotedName && !closings.contains(r->closing()))
            closings += r->closing();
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

}  // namespace

QString LiteralFilling::fill(QStringView text, const std::vector<Placeholder>& placeholders) {
    Reader embedded(false), server(true);
    QString out;
    out.reserve(text.size() + 32);
    qsizetype copied = 0;  // text before this position is already in `out`
    qsizetype i = 0;
    QString starts;  // first characters of the names, in lower case
    for (const Placeholder& p : placeholders)
        if (!p.name.isEmpty()) starts += p.name.front().toLower();
    while (i < text.size()) {
        const Placeholder* found = nullptr;
        if (starts.contains(text[i].toLower())) {
            const QStringView rest = text.mid(i);
            for (const Placeholder& p : placeholders) {
                if (!p.name.isEmpty() && rest.startsWith(p.name, p.nameCase)) {
                    found = &p;
                    break;
                }
            }
        }
        if (!found) {
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            embedded.feed(text[i], next);
            server.feed(text[i], next);
            ++i;
            continue;
        }
        out += text.mid(copied, i - copied);
        out += fitted(*found, embedded, server);
        // Names are made of letters, digits, "@", "{" and "}": none of them changes where a
        // reader stands, so the readers go on after the name as if it were not there.
        i += found->name.size();
        copied = i;
    }
    out += text.mid(copied);
    return out;
}

QString LiteralFilling::literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

}  // namespace plat
