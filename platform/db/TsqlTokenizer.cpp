/*
 * Cuts SQL text into tokens in one pass from left to right and offers helpers that read a token's
 * meaning back out of the same text. A token holds byte offsets and a kind but no text, so the
 * helpers must be given the very string that was tokenized. Words are matched against a sorted
 * keyword table once, while tokenizing, so later code can compare enum values. Quoting that is
 * never closed is not an error here: the token runs to the end of the text.
 */
#include "TsqlTokenizer.h"

#include <algorithm>
#include <iterator>

namespace plat::db {
namespace {

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isWordStart(unsigned char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters. Taking them all as word characters
    // keeps a non-ASCII name in one token without decoding it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}
bool isWordChar(unsigned char c) {
    return isWordStart(c) || isDigit(c) || c == '$';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// In the order of TsqlKeyword, after None: sorted, so that a word is found by halving.
constexpr std::string_view kKeywords[] = {
    "all",         "alter",    "as",      "begin",     "case",    "commit", "conflict",  "create",
    "declare",     "deferred", "delete",  "do",        "drop",    "else",   "end",       "except",
    "exclusive",   "exec",     "execute", "exists",    "explain", "from",   "go",        "if",
    "immediate",   "index",    "insert",  "intersect", "null",    "off",    "on",        "or",
    "out",         "output",   "plan",    "pragma",    "print",   "proc",   "procedure", "replace",
    "return",      "rollback", "select",  "set",       "table",   "temp",   "temporary", "tran",
    "transaction", "trigger",  "union",   "update",    "values",  "view",   "with",
};
// With is the last enumerator and None takes 0, so its value equals the number of words. A new
// keyword must go into the enum and this table at the same sorted place; this check sees only a
// difference in count.
static_assert(std::size(kKeywords) == static_cast<size_t>(TsqlKeyword::With));
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

// Index after a quoted run that starts at `i` (the opening quote); a doubled quote stays inside.
size_t skipQuoted(std::string_view s, size_t i, char close) {
    // In 'a''b' the quotes at 2 and 3 are skipped as a pair and the one at 5 closes, so the result
    // is 6.
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

}  // namespace

std::vector<TsqlToken> TsqlTokenizer::tokenize(std::string_view s) {
    std::vector<TsqlToken> out;
    out.reserve(s.size() / 4 + 4);
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // Comments are tested before the operators, or "--" would come out as two Punct tokens.
        // The line feed is left for the blank test of the next round.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t close = s.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            continue;
        }
        TsqlToken t;
        t.begin = i;
        if (c == '\'') {
            t.kind = TsqlToken::Kind::String;
            i = skipQuoted(s, i, '\'');
        } else if ((c == 'N' || c == 'n' || c == 'X' || c == 'x') && i + 1 < n &&
                   s[i + 1] == '\'') {
            // This must be tested before the word branch, which would otherwise take the N or X as
            // a name of its own. The token begins at the prefix, while the skipping begins at the
            // quote.
            t.kind = TsqlToken::Kind::String;
            i = skipQuoted(s, i + 1, '\'');
        } else if (c == '"' || c == '`') {
            t.kind = TsqlToken::Kind::QuotedName;
            i = skipQuoted(s, i, static_cast<char>(c));
        } else if (c == '[') {
            t.kind = TsqlToken::Kind::QuotedName;
            i = skipQuoted(s, i, ']');
        } else if (isDigit(c) ||
                   (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            t.kind = TsqlToken::Kind::Number;
            ++i;
            while (i < n) {
                const auto d = static_cast<unsigned char>(s[i]);
                if (isDigit(d) || d == '.' || (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') ||
                    d == '_') {
                    // Letters stay in the number, so 0x1F and 1e5 are one token each. A sign joins
                    // only between an "e" and a digit: 1e-5 is one token, but 1-5 is three.
                    ++i;
                } else if ((d == '+' || d == '-') && (lower(s[i - 1]) == 'e') && i + 1 < n &&
                           isDigit(static_cast<unsigned char>(s[i + 1]))) {
                    ++i;
                } else {
                    break;
                }
            }
        } else if (c == '@' && i + 1 < n && s[i + 1] == '@') {
            t.kind = TsqlToken::Kind::SystemValue;
            i += 2;
            while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
        } else if (c == '@' && i + 1 < n && isWordChar(static_cast<unsigned char>(s[i + 1]))) {
            // Digits may follow the @ directly, so @1 is a parameter too. An @ with no word
            // character after it falls through to Punct.
            t.kind = TsqlToken::Kind::Parameter;
            ++i;
            while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
        } else if (isWordStart(c)) {
            t.kind = TsqlToken::Kind::Word;
            while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
            t.keyword = keyword(s.substr(t.begin, i - t.begin));
        } else {
            // Operators of two characters come out as two tokens: "<=" is "<" and then "=".
            t.kind = TsqlToken::Kind::Punct;
            ++i;
        }
        t.end = i;
        out.push_back(t);
    }
    return out;
}

bool TsqlTokenizer::isWord(std::string_view sql, const TsqlToken& token, std::string_view keyword) {
    // Comparing lengths first keeps the loop below inside the token. The given keyword must be
    // lower case, since only the token's letters are lowered.
    if (token.kind != TsqlToken::Kind::Word || token.end - token.begin != keyword.size())
        return false;
    for (size_t k = 0; k < keyword.size(); ++k)
        if (lower(sql[token.begin + k]) != keyword[k]) return false;
    return true;
}

TsqlKeyword TsqlTokenizer::keyword(std::string_view word) {
    constexpr size_t kLongest = 11;  // "transaction"
    // Rejecting longer words here is also what keeps the copy below within the buffer, so kLongest
    // must grow with any longer keyword.
    if (word.size() > kLongest) return TsqlKeyword::None;
    char buffer[kLongest];
    for (size_t k = 0; k < word.size(); ++k) buffer[k] = lower(word[k]);
    const std::string_view lowered(buffer, word.size());
    const auto* it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), lowered);
    if (it == std::end(kKeywords) || *it != lowered) return TsqlKeyword::None;
    // The table has no entry for None, hence the 1: "all" is found at 0 and gives 1, which is All.
    return static_cast<TsqlKeyword>(it - std::begin(kKeywords) + 1);
}

bool TsqlTokenizer::isPunct(std::string_view sql, const TsqlToken& token, char c) {
    return token.kind == TsqlToken::Kind::Punct && sql[token.begin] == c;
}

std::string TsqlTokenizer::name(std::string_view sql, const TsqlToken& token) {
    const std::string_view text = sql.substr(token.begin, token.end - token.begin);
    // A word is returned with its letter case unchanged, and so is a lone opening quote, which has
    // nothing to unwrap.
    if (token.kind != TsqlToken::Kind::QuotedName || text.size() < 2) return std::string(text);
    const char close = text[0] == '[' ? ']' : text[0];
    std::string out;
    for (size_t k = 1; k < text.size(); ++k) {
        // [a]]b] gives a]b: the doubled bracket adds one, the single one ends the name. Without a
        // closing quote the loop takes all that is left.
        if (text[k] == close) {
            if (k + 1 < text.size() && text[k + 1] == close) {
                out += close;
                ++k;
                continue;
            }
            break;
        }
        out += text[k];
    }
    return out;
}

bool TsqlTokenizer::hasUnicodePrefix(std::string_view sql, const TsqlToken& token) {
    return token.kind == TsqlToken::Kind::String && lower(sql[token.begin]) == 'n';
}

std::string TsqlTokenizer::stringValue(std::string_view sql, const TsqlToken& token) {
    size_t k = token.begin;
    // The token must be of kind String. For X'41' the result is the two digits "41", not the byte
    // they stand for.
    if (sql[k] != '\'') ++k;  // prefix
    ++k;
    std::string out;
    while (k < token.end) {
        if (sql[k] == '\'') {
            if (k + 1 < token.end && sql[k + 1] == '\'') {
                out += '\'';
                k += 2;
                continue;
            }
            break;
        }
        out += sql[k++];
    }
    return out;
}

std::string TsqlTokenizer::quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        // Doubling each quote makes this the reverse of stringValue: it's becomes 'it''s'. No N
        // prefix is added.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

}  // namespace plat::db
