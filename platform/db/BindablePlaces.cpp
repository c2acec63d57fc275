#include "BindablePlaces.h"

#include <string>
#include <string_view>

#include "TsqlTokenizer.h"

namespace plat::db {
namespace {

using Kind = TsqlToken::Kind;
using Reason = BindablePlaces::Reason;

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
           c == QLatin1Char('#') || c == QLatin1Char('$') || c == QLatin1Char('.');
}

bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (w == word) return true;
    return false;
}

// Words after which an expression begins, so that a value there is read as a value.
bool opensExpression(std::string_view word) {
    return oneOf(word, {"select", "where", "and", "or", "not", "like", "then", "else", "when",
                        "case", "between", "on", "having", "distinct", "all", "escape"});
}

// Punctuation after which an expression begins.
bool opensExpression(char c) {
    return std::string_view("=<>!+-*/%(,&|^~").find(c) != std::string_view::npos;
}

// Words that begin another statement (or part of a batch) and so end an `exec`, `print`,
// `declare` or `order by` before them. `else` and `end` count only outside `case`.
bool startsStatement(std::string_view word) {
    return oneOf(
        word, {"select", "insert",  "update", "delete",   "merge",  "if",       "else",  "end",
               "begin",  "declare", "set",    "print",    "exec",   "execute",  "while", "return",
               "create", "alter",   "drop",   "truncate", "commit", "rollback", "go"});
}

class Walk {
  public:
    Walk(std::string probe, std::vector<Reason>& reasons, std::vector<size_t> markerAt)
        : sql_(std::move(probe)),
          toks_(TsqlTokenizer::tokenize(sql_)),
          reasons_(reasons),
          markerAt_(std::move(markerAt)) {}

    void run() {
        // A "?" the text holds of its own would be counted among the markers.
        size_t ours = 0;
        for (const TsqlToken& t : toks_) {
            if (!isMarker(t)) continue;
            if (ours < markerAt_.size() && markerAt_[ours] == t.begin) {
                ++ours;
            } else {
                for (Reason& r : reasons_)
                    if (r == Reason::Bound) r = Reason::OwnMarker;
                return;
            }
        }
        size_t marker = 0;
        for (size_t k = 0; k < toks_.size(); ++k) {
            const TsqlToken& t = toks_[k];
            if (t.kind == Kind::Word) {
                word(k, lower(t));
            } else if (isMarker(t)) {
                while (marker < reasons_.size() && reasons_[marker] != Reason::Bound) ++marker;
                if (marker < reasons_.size()) reasons_[marker++] = decideMarker(k);
            } else if (t.kind == Kind::Punct) {
                punctuation(sql_[t.begin]);
            }
        }
    }

  private:
    bool isMarker(const TsqlToken& t) const {
        return t.kind == Kind::Punct && sql_[t.begin] == '?';
    }
    std::string lower(const TsqlToken& t) const {
        std::string w = sql_.substr(t.begin, t.end - t.begin);
        for (char& c : w)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return w;
    }
    bool wordAt(size_t k, std::string_view w) const {
        return k < toks_.size() && TsqlTokenizer::isWord(sql_, toks_[k], w);
    }
    bool punctAt(size_t k, char c) const {
        return k < toks_.size() && TsqlTokenizer::isPunct(sql_, toks_[k], c);
    }

    void endStatementParts() {
        call_ = false;
        arguments_ = size_t(-1);
        if (orderDepth_ >= 0 && depth_ <= orderDepth_) orderDepth_ = -1;
    }

    void word(size_t k, const std::string& w) {
        if (w == "case") ++cases_;
        const bool caseWord = (w == "end" || w == "else") && cases_ > 0;
        if (w == "end" && cases_ > 0) --cases_;
        if (!caseWord && startsStatement(w)) endStatementParts();
        if (orderDepth_ >= 0 && depth_ == orderDepth_ &&
            oneOf(w, {"union", "except", "intersect", "having"}))
            orderDepth_ = -1;
        if (w == "create" || w == "alter") {
            size_t n = k + 1;
            if (wordAt(n, "or") && wordAt(n + 1, "alter")) n += 2;
            if (wordAt(n, "proc") || wordAt(n, "procedure") || wordAt(n, "view") ||
                wordAt(n, "function") || wordAt(n, "trigger"))
                definition_ = true;  // the body goes on to the end of the batch
            else
                call_ = true;
        } else if (w == "exec" || w == "execute") {
            execCall(k);
        } else if (oneOf(w, {"print", "declare", "kill", "use", "dbcc"})) {
            call_ = true;
        } else if ((w == "order" || w == "group") && wordAt(k + 1, "by")) {
            orderDepth_ = depth_;
        } else if (oneOf(w, {"openquery", "openrowset", "opendatasource"}) && punctAt(k + 1, '(')) {
            literalOnlyDepth_ = depth_;
        } else if (w == "top") {
            size_t last = k + 1;  // the last token of the count
            if (punctAt(k + 1, '(')) {
                topDepth_ = depth_;
                int open = 0;
                for (size_t n = k + 1; n < toks_.size(); ++n) {
                    if (punctAt(n, '(')) ++open;
                    if (punctAt(n, ')') && --open == 0) {
                        last = n;
                        break;
                    }
                }
            } else {
                topToken_ = k + 1;
            }
            if (wordAt(last + 1, "percent")) ++last;
            if (wordAt(last + 1, "with") && wordAt(last + 2, "ties")) last += 2;
            listStart_ = last;
        }
    }

    // `exec [@status =] name arguments`: the arguments begin after the procedure's name. A
    // string run by `exec (...)`, `execute as` and a call whose name cannot be read are filled.
    void execCall(size_t k) {
        size_t n = k + 1;
        if (n < toks_.size() && toks_[n].kind == Kind::Parameter && punctAt(n + 1, '=')) n += 2;
        auto isName = [&](size_t at) {
            return at < toks_.size() &&
                   (toks_[at].kind == Kind::Word || toks_[at].kind == Kind::QuotedName) &&
                   !wordAt(at, "as");
        };
        if (!isName(n)) {
            call_ = true;
            return;
        }
        while (punctAt(n + 1, '.') && (isName(n + 2) || punctAt(n + 2, '.'))) n += 2;
        arguments_ = n + 1;
    }

    // Whether the marker at `k` is a whole argument of the exec call that is being read: the
    // first one, or one after a comma or after `@name =`, not followed by `output` (a value
    // passed for output is an error as a literal, and a parameter would quietly take it).
    bool wholeArgument(size_t k) const {
        size_t start = k;
        if (k >= 2 && punctAt(k - 1, '=') && toks_[k - 2].kind == Kind::Parameter) start = k - 2;
        const bool begins = start == arguments_ || (start > arguments_ && punctAt(start - 1, ','));
        if (!begins || wordAt(k + 1, "output") || wordAt(k + 1, "out")) return false;
        return k + 1 >= toks_.size() || punctAt(k + 1, ',') || punctAt(k + 1, ';') ||
               toks_[k + 1].kind == Kind::Word;
    }

    void punctuation(char c) {
        if (c == '(') {
            ++depth_;
        } else if (c == ')') {
            --depth_;
            if (literalOnlyDepth_ >= 0 && depth_ <= literalOnlyDepth_) literalOnlyDepth_ = -1;
            if (topDepth_ >= 0 && depth_ <= topDepth_) topDepth_ = -1;
            if (orderDepth_ >= 0 && depth_ < orderDepth_) orderDepth_ = -1;
        } else if (c == ';') {
            endStatementParts();
            orderDepth_ = -1;
        }
    }

    Reason decideMarker(size_t k) const {
        if (definition_) return Reason::Definition;
        if (literalOnlyDepth_ >= 0) return Reason::LiteralOnly;
        if (call_) return Reason::Call;
        if (arguments_ != size_t(-1)) return wholeArgument(k) ? Reason::Bound : Reason::Call;
        if (orderDepth_ >= 0) return Reason::Ordering;
        if ((topDepth_ >= 0 && depth_ > topDepth_) || k == topToken_) return Reason::Top;
        if (k == 0) return Reason::Name;
        const TsqlToken& prev = toks_[k - 1];
        // Where a select list's item begins, `'name' = expression` names a column.
        bool itemStart = k - 1 == listStart_;
        bool opens = itemStart;
        if (prev.kind == Kind::Word) {
            const std::string w = lower(prev);
            opens = opens || opensExpression(w);
            itemStart = itemStart || oneOf(w, {"select", "distinct", "all"});
        } else if (prev.kind == Kind::Punct) {
            opens = opensExpression(sql_[prev.begin]);
            itemStart = sql_[prev.begin] == ',';
        }
        // After an expression a literal is a column's name.
        if (!opens) return Reason::Name;
        if (itemStart && punctAt(k + 1, '=') && !punctAt(k + 2, '=')) return Reason::Name;
        return Reason::Bound;
    }

    std::string sql_;
    std::vector<TsqlToken> toks_;
    std::vector<Reason>& reasons_;
    std::vector<size_t> markerAt_;  // the probe's offsets of the markers put in, in order
    int depth_ = 0;
    int cases_ = 0;
    bool definition_ = false;
    bool call_ = false;
    size_t arguments_ = size_t(-1);  // in an exec call: the token its arguments begin at
    int orderDepth_ = -1;
    int literalOnlyDepth_ = -1;
    int topDepth_ = -1;
    size_t topToken_ = size_t(-1);
    size_t listStart_ = size_t(-1);
};

}  // namespace

std::vector<Reason> BindablePlaces::decide(QStringView text, std::span<const Span> places) {
    std::vector<Reason> reasons(places.size(), Reason::Bound);
    // The text as the tokenizer reads it, each place that is not glued to a name replaced by a
    // marker.
    std::string probe;
    probe.reserve(static_cast<size_t>(text.size()) + 8);
    std::vector<size_t> markerAt;
    qsizetype copied = 0;
    for (size_t p = 0; p < places.size(); ++p) {
        const Span& s = places[p];
        const qsizetype after = s.at + s.length;
        if ((s.at > 0 && isNameCharacter(text[s.at - 1])) ||
            (after < text.size() && isNameCharacter(text[after]))) {
            reasons[p] = Reason::Glued;
            continue;
        }
        probe += text.mid(copied, s.at - copied).toUtf8().toStdString();
        markerAt.push_back(probe.size());
        probe += '?';
        copied = after;
    }
    probe += text.mid(copied).toUtf8().toStdString();
    Walk(std::move(probe), reasons, std::move(markerAt)).run();
    return reasons;
}

QString BindablePlaces::describe(Reason reason) {
    switch (reason) {
        case Reason::Bound:
            return QStringLiteral("bound as a parameter");
        case Reason::Glued:
            return QStringLiteral("filled as text: joined to a name");
        case Reason::Top:
            return QStringLiteral("filled as text: in top");
        case Reason::Ordering:
            return QStringLiteral("filled as text: in order by or group by");
        case Reason::Name:
            return QStringLiteral("filled as text: where a name may stand");
        case Reason::Call:
            return QStringLiteral("filled as text: in exec, print or declare");
        case Reason::Definition:
            return QStringLiteral("filled as text: in a definition");
        case Reason::LiteralOnly:
            return QStringLiteral("filled as text: where only a literal is allowed");
        case Reason::OwnMarker:
            return QStringLiteral("filled as text: the text holds a \"?\" of its own");
    }
    return {};
}

}  // namespace plat::db
