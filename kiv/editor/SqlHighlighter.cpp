/*
 * Colours T-SQL one line at a time, carrying between lines only a number that says which comment
 * or quote is still open. A line is given that opener as a prefix, turned into UTF-8 and
 * tokenized, and a byte-to-character table brings the token positions back to the line. Strings
 * and keywords are coloured from the tokens, comments from the gaps between them. Placeholders
 * come last, over whatever the earlier steps coloured, and the state left at the line's end is
 * stored for the next one.
 */
#include "SqlHighlighter.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/rules/RulePlaceholders.h"
#include "platform/db/TsqlTokenizer.h"

namespace kiv {

namespace {

using plat::db::TsqlToken;
using plat::db::TsqlTokenizer;

// The reserved keywords of T-SQL, sorted, in lower case.
constexpr std::string_view kKeywords[] = {
    "add", "all", "alter", "and", "any", "as", "asc", "authorization", "backup", "begin",
    "between", "break", "browse", "bulk", "by", "cascade", "case", "check", "checkpoint", "close",
    "clustered", "coalesce", "collate", "column", "commit", "compute", "constraint", "contains",
    "containstable", "continue", "convert", "create", "cross", "current", "current_date",
    "current_time", "current_timestamp", "current_user", "cursor", "database", "dbcc",
    "deallocate", "declare", "default", "delete", "deny", "desc", "disk", "distinct",
    "distributed", "double", "drop", "dump", "else", "end", "errlvl", "escape", "except", "exec",
    "execute", "exists", "exit", "external", "fetch", "file", "fillfactor", "for", "foreign",
    "freetext", "freetexttable", "from", "full", "function", "goto", "grant", "group", "having",
    "holdlock", "identity", "identity_insert", "identitycol", "if", "in", "index", "inner",
    "insert", "intersect", "into", "is", "join", "key", "kill", "left", "like", "lineno", "load",
    "merge", "national", "nocheck", "nonclustered", "not", "null", "nullif", "of", "off",
    "offsets", "on", "open", "opendatasource", "openquery", "openrowset", "openxml", "option",
    "or", "order", "outer", "over", "percent", "pivot", "plan", "precision", "primary", "print",
    "proc", "procedure", "public", "raiserror", "read", "readtext", "reconfigure", "references",
    "replication", "restore", "restrict", "return", "revert", "revoke", "right", "rollback",
    "rowcount", "rowguidcol", "rule", "save", "schema", "securityaudit", "select",
    "semantickeyphrasetable", "semanticsimilaritydetailstable", "semanticsimilaritytable",
    "session_user", "set", "setuser", "shutdown", "some", "statistics", "system_user", "table",
    "tablesample", "textsize", "then", "to", "top", "tran", "transaction", "trigger", "truncate",
    "try_convert", "tsequal", "union", "unique", "unpivot", "update", "updatetext", "use", "user",
    "values", "varying", "view", "waitfor", "when", "where", "while", "with", "within",
    "writetext",
};

// Where a line starts: in code, or inside something an earlier line opened.
enum State : int { InCode = 0, InComment, InString, InDoubleQuoted, InBracketed, InBackquoted };

// What the tokenizer is given in front of a line to stand where the line starts.
const char* opener(int state) {
    // If a string was left open, the next line "abc' and x" is tokenized as "'abc' and x", so its
    // first quote closes the string instead of opening one.
    switch (state) {
        case InComment: return "/*";
        case InString: return "'";
        case InDoubleQuoted: return "\"";
        case InBracketed: return "[";
        case InBackquoted: return "`";
        default: return "";
    }
}

// A line as UTF-8 for the tokenizer, with the position in the line of each byte.
struct Utf8Line {
    std::string bytes;
    std::vector<int> at;  // at[byte] = index in the QString; at[size] = its length
};

// Indexes in the table count from the start of the prefix, so callers subtract the prefix's length
// to get a place in the line.
Utf8Line toUtf8(const QString& prefix, const QString& text) {
    const QString all = prefix + text;
    Utf8Line line;
    // Three bytes per UTF-16 unit is the upper bound: a surrogate pair takes four bytes for its
    // two units.
    line.bytes.reserve(static_cast<size_t>(all.size()) * 3);
    const auto put = [&](char32_t c, int index) {
        const auto add = [&](unsigned v) {
            line.bytes.push_back(static_cast<char>(v));
            // Each byte of a character carries the same index, so a span starting at any of them
            // starts at the whole character.
            line.at.push_back(index);
        };
        if (c < 0x80) {
            add(c);
        } else if (c < 0x800) {
            // For example, U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            add(0xC0 | (c >> 6));
            add(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            add(0xE0 | (c >> 12));
            add(0x80 | ((c >> 6) & 0x3F));
            add(0x80 | (c & 0x3F));
        } else {
            add(0xF0 | (c >> 18));
            add(0x80 | ((c >> 12) & 0x3F));
            add(0x80 | ((c >> 6) & 0x3F));
            add(0x80 | (c & 0x3F));
        }
    };
    for (int i = 0; i < all.size(); ++i) {
        const QChar c = all.at(i);
        if (c.isHighSurrogate() && i + 1 < all.size() && all.at(i + 1).isLowSurrogate()) {
            // A pair at 4 and 5 gives four bytes that map to 4, and the byte after them maps to 6,
            // so no colour ends between the halves.
            put(QChar::surrogateToUcs4(c, all.at(i + 1)), i);
            ++i;
        } else {
            // A lone half stands as the replacement character: it is no part of any token.
            put(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()), i);
        }
    }
    // One entry more than there are bytes, so that the end of a token that closes the line can be
    // looked up too.
    line.at.push_back(static_cast<int>(all.size()));
    return line;
}

// Whether the quoted token that ends the line is left open (its closing quote not found).
bool leftOpen(std::string_view s, const TsqlToken& t) {
    size_t i = t.begin;
    if (s[i] != '\'' && s[i] != '"' && s[i] != '`' && s[i] != '[') ++i;  // N'...' and X'...'
    const char close = s[i] == '[' ? ']' : s[i];
    for (++i; i < t.end; ++i) {
        if (s[i] != close) continue;
        // A doubled closing quote stands for the quote itself. In 'it''s the pair is stepped over
        // and the end is reached without a close, so the token is open; in 'it' the last quote has
        // no partner and closes it.
        if (i + 1 < t.end && s[i + 1] == close) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

int stateAfter(std::string_view s, const TsqlToken& t) {
    if (!leftOpen(s, t)) return InCode;
    // The kind is asked before the first character, because a string may begin with its N or X
    // prefix instead of a quote.
    if (t.kind == TsqlToken::Kind::String) return InString;
    switch (s[t.begin]) {
        case '[': return InBracketed;
        case '`': return InBackquoted;
        default: return InDoubleQuoted;
    }
}

}  // namespace

QTextCharFormat SqlHighlighter::format(Kind kind) {
    QTextCharFormat f;
    switch (kind) {
        case Kind::Keyword:
            f.setForeground(QColor(0x00, 0x00, 0xC0));
            f.setFontWeight(QFont::Bold);
            break;
        case Kind::String:
            f.setForeground(QColor(0xA3, 0x15, 0x15));
            break;
        case Kind::Comment:
            f.setForeground(QColor(0x00, 0x80, 0x00));
            f.setFontItalic(true);
            break;
        case Kind::Placeholder:
            f.setForeground(QColor(0x8B, 0x00, 0x8B));
            // The only format with a background, so a placeholder stands out inside strings and
            // comments as well.
            f.setBackground(QColor(0xFF, 0xF0, 0xC0));
            f.setFontWeight(QFont::Bold);
            break;
    }
    return f;
}

bool SqlHighlighter::isKeyword(QStringView word) {
    // This also sizes the buffer below. A longer keyword added to the table would not be found
    // until this is raised.
    constexpr qsizetype kLongest = 30;  // "semanticsimilaritydetailstable"
    if (word.isEmpty() || word.size() > kLongest) return false;
    char lowered[kLongest];
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = word.at(k).unicode();
        // The table holds only ASCII words, so any other character rules the word out.
        if (c >= 0x80) return false;
        lowered[k] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const std::string_view w(lowered, static_cast<size_t>(word.size()));
    // The search needs the table in byte order, where "_" comes before the lower-case letters:
    // "identity_insert" stands before "identitycol".
    return std::binary_search(std::begin(kKeywords), std::end(kKeywords), w);
}

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void SqlHighlighter::highlightBlock(const QString& text) {
    // Qt gives -1 for the line before the first, which counts as code.
    const int start = std::max(previousBlockState(), 0);
    const QString prefix = QString::fromLatin1(opener(start));
    const Utf8Line line = toUtf8(prefix, text);
    const std::string_view s = line.bytes;
    const auto prefixLength = static_cast<int>(prefix.size());
    // Colours bytes [from, to) of the tokenized text, the opener left out.
    const auto colour = [&](size_t from, size_t to, Kind kind) {
        // A token may begin in the prefix. For the line "abc' x" inside a string, the token covers
        // 0 to 5 of the prefixed text; less the prefix that is -1 to 4, cut to 0 to 4.
        const int a = std::max(line.at[from] - prefixLength, 0);
        const int b = std::max(line.at[to] - prefixLength, 0);
        if (b > a) setFormat(a, b - a, format(kind));
    };
    // Comments stand in the gaps between tokens; anything else there is blank.
    int state = InCode;
    const auto gap = [&](size_t from, size_t to) {
        for (size_t i = from; i + 1 < to;) {
            if (s[i] == '-' && s[i + 1] == '-') {
                // A line comment takes the rest of the gap and leaves the state alone, since it
                // ends with its line.
                colour(i, to, Kind::Comment);
                return;
            }
            if (s[i] == '/' && s[i + 1] == '*') {
                const size_t close = s.substr(0, to).find("*/", i + 2);
                const size_t end = close == std::string_view::npos ? to : close + 2;
                colour(i, end, Kind::Comment);
                if (close == std::string_view::npos) state = InComment;
                i = end;
                continue;
            }
            ++i;
        }
    };

    const std::vector<TsqlToken> tokens = TsqlTokenizer::tokenize(s);
    size_t last = 0;
    for (const TsqlToken& t : tokens) {
        gap(last, t.begin);
        last = t.end;
        if (t.kind == TsqlToken::Kind::String) {
            colour(t.begin, t.end, Kind::String);
        } else if (t.kind == TsqlToken::Kind::Word) {
            const int a = line.at[t.begin] - prefixLength;
            const int b = line.at[t.end] - prefixLength;
            // Only tokens of kind Word are looked up, so a quoted name such as [order] is not
            // coloured as a keyword.
            if (a >= 0 && isKeyword(QStringView(text).mid(a, b - a)))
                colour(t.begin, t.end, Kind::Keyword);
        }
    }
    // Only what follows the last token can be open at the line's end, so anything an earlier gap
    // noted is dropped.
    state = InCode;
    gap(last, s.size());
    // When the last token reaches the line's end the final gap was empty, so this cannot overwrite
    // an open comment. After "a = 'x" the state becomes InString.
    if (!tokens.empty() && tokens.back().end == s.size() &&
        (tokens.back().kind == TsqlToken::Kind::String ||
         tokens.back().kind == TsqlToken::Kind::QuotedName))
        state = stateAfter(s, tokens.back());

    // The placeholders, wherever the panel fills them: at each place the first name that
    // matches, and the text after a match is read on from its end.
    const std::vector<QStringView> names = RulePlaceholders::names();
    for (qsizetype i = 0; i < text.size();) {
        qsizetype matched = 0;
        for (const QStringView name : names)
            if (QStringView(text).mid(i).startsWith(name, Qt::CaseInsensitive)) {
                matched = name.size();
                break;
            }
        if (matched == 0) {
            ++i;
            continue;
        }
        // setFormat replaces the earlier format of these characters, which is why this pass comes
        // after the others. Positions here are in the line itself and need no prefix correction.
        setFormat(static_cast<int>(i), static_cast<int>(matched), format(Kind::Placeholder));
        i += matched;
    }
    // When this value differs from the one stored before, Qt highlights the next line again, so
    // opening or closing a comment recolours the lines below it.
    setCurrentBlockState(state);
}

}  // namespace kiv
