#include "LiteralFilling.h"

#include <array>
#include <utility>

namespace kiv {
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
QString fitted(const QString& literal, const Standing& embedded, const Standing& server) {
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
    explicit FirstCharacters(const std::vector<QStringView>& names) {
        for (QStringView name : names)
            if (!name.isEmpty()) lower_ += name.front().toLower();
        for (char16_t c = 0; c < 128; ++c) ascii_[c] = lower_.contains(QChar(c).toLower());
    }
    bool mayBegin(QChar c) const {
        return c.unicode() < 128 ? ascii_[c.unicode()] : lower_.contains(c.toLower());
    }

  private:
    QString lower_;
    std::array<bool, 128> ascii_{};
};

}  // namespace

LiteralFilling::Template::Template(QStringView text, const std::vector<QStringView>& names)
    : text_(text.toString()) {
    Reader embedded(false), server(true);
    const FirstCharacters firsts(names);
    QString kept;  // the text without the names
    kept.reserve(text.size());
    qsizetype copied = 0;  // text before this position is already in `kept`
    qsizetype pieceStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        int found = -1;
        if (firsts.mayBegin(text[i])) {
            const QStringView rest = text.mid(i);
            for (size_t k = 0; k < names.size(); ++k) {
                if (!names[k].isEmpty() && rest.startsWith(names[k], Qt::CaseInsensitive)) {
                    found = static_cast<int>(k);
                    break;
                }
            }
        }
        if (found < 0) {
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            embedded.feed(text[i], next);
            server.feed(text[i], next);
            ++i;
            continue;
        }
        kept += text.mid(copied, i - copied);
        pieces_.push_back(
            {kept.size() - pieceStart, found, embedded.standing(), server.standing()});
        pieceStart = kept.size();
        // Names are made of letters, digits, "@", "{" and "}": none of them changes where a
        // reader stands, so the readers go on after the name as if it were not there.
        i += names[static_cast<size_t>(found)].size();
        copied = i;
    }
    kept += text.mid(copied);
    pieces_.push_back({kept.size() - pieceStart, -1, {}, {}});
    text_ = std::move(kept);
}

QString LiteralFilling::Template::fill(const std::vector<const QString*>& values) const {
    if (pieces_.size() <= 1) return text_;
    std::vector<QString> fits;
    fits.reserve(pieces_.size() - 1);
    qsizetype size = text_.size();
    for (const Piece& piece : pieces_) {
        if (piece.name < 0) break;
        fits.push_back(
            fitted(*values[static_cast<size_t>(piece.name)], piece.embedded, piece.server));
        size += fits.back().size();
    }
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
        out += QStringView(text_).mid(at, pieces_[k].textLength);
        at += pieces_[k].textLength;
        if (k < fits.size()) out += fits[k];
    }
    return out;
}

QString LiteralFilling::fill(QStringView text, const std::vector<Placeholder>& placeholders) {
    std::vector<QStringView> names;
    std::vector<const QString*> values;
    for (const Placeholder& p : placeholders) {
        names.push_back(p.name);
        values.push_back(p.value);
    }
    return Template(text, names).fill(values);
}

namespace {

// The rule placeholders, in the order they are tried at each place; no one is a prefix of
// another there. Each stands for the record ID, the user or the desktop's URL.
enum RuleValue { kId, kUser, kUrl };
struct RulePlaceholder {
    QStringView name;
    RuleValue value;
};
constexpr RulePlaceholder kRulePlaceholders[] = {
    {u"{id}", kId},  {u"{user}", kUser}, {u"@psId", kId},
    {u"@id", kId},   {u"@user", kUser},  {u"@sUserName", kUser},
    {u"@URL", kUrl}, {u"@sURL", kUrl},   {u"@psURL", kUrl}};

const std::vector<QStringView>& ruleNames() {
    static const std::vector<QStringView> names = [] {
        std::vector<QStringView> out;
        for (const RulePlaceholder& p : kRulePlaceholders) out.push_back(p.name);
        return out;
    }();
    return names;
}

std::vector<const QString*> ruleValues(const QString& qId, const QString& qUser) {
    static const QString qUrl = QStringLiteral("'iMIS4.LBR'");
    std::vector<const QString*> out;
    out.reserve(std::size(kRulePlaceholders));
    for (const RulePlaceholder& p : kRulePlaceholders)
        out.push_back(p.value == kId ? &qId : p.value == kUser ? &qUser : &qUrl);
    return out;
}

}  // namespace

QString LiteralFilling::fillRule(QStringView criteria, const QString& qId, const QString& qUser) {
    return Template(criteria, ruleNames()).fill(ruleValues(qId, qUser));
}

void LiteralFilling::RuleTexts::startRun() {
    for (auto it = texts_.begin(); it != texts_.end();)
        it = it->second.lastRun == run_ ? std::next(it) : texts_.erase(it);
    ++run_;
    expected_.swap(asked_);
    asked_.clear();
}

QString LiteralFilling::RuleTexts::fill(const QString& criteria, const QString& qId,
                                        const QString& qUser) {
    const size_t at = asked_.size();
    Texts::value_type* text = nullptr;
    if (at < expected_.size() && expected_[at]->first == criteria) {
        text = expected_[at];
    } else {
        auto it = texts_.find(criteria);
        if (it == texts_.end())
            it = texts_.emplace(criteria, Kept{Template(criteria, ruleNames()), run_}).first;
        text = &*it;
    }
    asked_.push_back(text);
    text->second.lastRun = run_;
    return text->second.form.fill(ruleValues(qId, qUser));
}

}  // namespace kiv
