/*
 * Implements each T-SQL string function as a callback that reads its SQLite arguments into
 * TsqlValue, works on QString so that positions count characters rather than UTF-8 bytes, and
 * returns a TsqlValue. Null arguments are mostly tested first, then textArg and intArg convert the
 * rest, and textResult turns the answer back into UTF-8. Bad arguments end either in a thrown
 * TsqlError or in a null result, depending on the function. PATINDEX and the exported likeMatches
 * share one recursive matcher, matchFrom. Nothing is kept between calls, and
 * registerStringFunctions binds the callbacks to a connection.
 */
#include "StringFunctions.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

QString textArg(const TsqlValue& v) {
    return v.isText() ? v.qtext() : QString::fromStdString(textOf(v));
}

TsqlValue textResult(const QString& s) {
    return TsqlValue::text(s.toStdString());
}

// Reads a length, position or count. A real is cut toward zero (2.9 gives 2, -2.9 gives -2), while
// text must be a whole number once its outer blanks are gone, so '2.5' raises the conversion
// error.
long long intArg(const TsqlValue& v) {
    if (v.kind == TsqlValue::Kind::Int) return v.i;
    if (v.kind == TsqlValue::Kind::Real) return static_cast<long long>(std::trunc(v.d));
    bool ok = false;
    const long long n = v.qtext().trimmed().toLongLong(&ok);
    if (!ok)
        throw TsqlError{QStringLiteral("Conversion failed when converting the varchar value '%1' "
                                       "to data type int.")
                            .arg(v.qtext())};
    return n;
}

// Looks at the raw SQLite types before anything is converted, so a null argument gives a null
// result even when another argument would have failed to convert.
bool anyNull(int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
    return false;
}

// Matches pattern[p..] against text[t..] entirely.
bool matchFrom(const QString& pat, qsizetype p, const QString& text, qsizetype t) {
    // Each turn consumes one pattern element and one character of the text; only '%' needs
    // recursion, because it may stand for a run of any length.
    while (p < pat.size()) {
        const QChar c = pat[p];
        if (c == QLatin1Char('%')) {
            while (p < pat.size() && pat[p] == QLatin1Char('%')) ++p;
            // A '%' that ends the pattern takes whatever is left, so the rest of the text need not
            // be tried.
            if (p == pat.size()) return true;
            // k runs up to and including text.size(), so that '%' can also swallow the whole
            // remainder.
            for (qsizetype k = t; k <= text.size(); ++k)
                if (matchFrom(pat, p, text, k)) return true;
            return false;
        }
        // Every element other than '%' needs a character. This check also guards the text[t] reads
        // below.
        if (t >= text.size()) return false;
        if (c == QLatin1Char('_')) {
            ++p;
            ++t;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // The search starts at p + 2, so a set has at least one character between its
            // brackets. Without a closing bracket close is -1, and the '[' is compared as an
            // ordinary character further down.
            const qsizetype close = pat.indexOf(QLatin1Char(']'), p + 2);
            if (close > p) {
                qsizetype k = p + 1;
                const bool negate = pat[k] == QLatin1Char('^');
                if (negate) ++k;
                const QChar ch = text[t].toLower();
                bool found = false;
                for (; k < close; ++k) {
                    // A range needs a character on both sides of the '-' inside the brackets. In
                    // [a-c] the test holds and k skips to the 'c'; in [a-] it fails, and the '-'
                    // is matched as itself.
                    if (k + 2 < close && pat[k + 1] == QLatin1Char('-')) {
                        const QChar lo = pat[k].toLower(), hi = pat[k + 2].toLower();
                        if (ch >= lo && ch <= hi) found = true;
                        k += 2;
                    } else if (pat[k].toLower() == ch) {
                        found = true;
                    }
                }
                // Refuses a character missing from a plain set as well as one present in a negated
                // set: for [^abc] and 'b' both flags are true.
                if (found == negate) return false;
                p = close + 1;
                ++t;
                continue;
            }
        }
        if (c.toLower() != text[t].toLower()) return false;
        ++p;
        ++t;
    }
    // The pattern is used up, so the match counts only if the text is too: 'ab' does not match
    // 'abc'.
    return t == text.size();
}

TsqlValue lenFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    const QString s = textArg(v);
    // Trailing blanks do not count but leading ones do: ' ab  ' has length 3.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return TsqlValue::integer(n);
}

TsqlValue datalengthFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    switch (v.kind) {
        case TsqlValue::Kind::Null:
            return v;
        case TsqlValue::Kind::Int:
            // The value carries no declared integer width, so the size follows from its magnitude:
            // 4 bytes within the range of int, 8 beyond it.
            return TsqlValue::integer(v.i >= -2147483648LL && v.i <= 2147483647LL ? 4 : 8);
        case TsqlValue::Kind::Real:
            return TsqlValue::integer(8);
        case TsqlValue::Kind::Text:
            break;
    }
    return TsqlValue::integer(v.qtext().size());  // one byte a character, as varchar
}

TsqlValue charindexFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    const QString find = textArg(readValue(argv[0]));
    const QString in = textArg(readValue(argv[1]));
    long long start = argc > 2 ? intArg(readValue(argv[2])) : 1;
    // A start below 1 searches from the beginning. The result is counted from the start of the
    // text, not from `start`: looking for 'b' in 'abcb' from 3 gives 4.
    if (start < 1) start = 1;
    if (find.isEmpty()) return TsqlValue::integer(0);
    const qsizetype at = in.indexOf(find, static_cast<qsizetype>(start - 1), Qt::CaseInsensitive);
    return TsqlValue::integer(at < 0 ? 0 : at + 1);
}

TsqlValue patindexFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    QString pat = textArg(readValue(argv[0]));
    const QString in = textArg(readValue(argv[1]));
    // Without a leading '%' the pattern can only match from the first character, so the answer is
    // 1 or 0.
    if (!pat.startsWith(QLatin1Char('%')))
        return TsqlValue::integer(matchFrom(pat, 0, in, 0) ? 1 : 0);
    while (pat.startsWith(QLatin1Char('%'))) pat.remove(0, 1);
    // With the leading '%' removed, the first k where the remainder matches is where the found
    // part begins: '%b%' becomes 'b%', which matches 'abc' at k = 1 and gives 2.
    for (qsizetype k = 0; k <= in.size(); ++k)
        if (matchFrom(pat, 0, in, k)) return TsqlValue::integer(k < in.size() || pat.isEmpty() ? k + 1 : 0);
    return TsqlValue::integer(0);
}

template <bool left>
TsqlValue sideFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    const QString s = textArg(readValue(argv[0]));
    const long long n = intArg(readValue(argv[1]));
    // Must come before the cut, since QString's left and right return the whole string for a
    // negative count. A count beyond the length also returns the whole string, which is wanted
    // here.
    if (n < 0)
        throw TsqlError{QStringLiteral("Invalid length parameter passed to the %1 function.")
                            .arg(left ? QStringLiteral("left") : QStringLiteral("right"))};
    return textResult(left ? s.left(static_cast<qsizetype>(n)) : s.right(static_cast<qsizetype>(n)));
}

TsqlValue substringFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    const QString s = textArg(readValue(argv[0]));
    const long long start = intArg(readValue(argv[1]));
    const long long length = intArg(readValue(argv[2]));
    if (length < 0)
        throw TsqlError{QStringLiteral("Invalid length parameter passed to the substring "
                                       "function.")};
    const long long first = std::max(start, 1LL);
    // The end is computed from the unclamped start, so positions before the first character use up
    // length: substring('abcdef', 0, 3) has end 3 and first 1, and gives 'ab'.
    const long long end = start + length;  // exclusive, 1-based
    if (end <= first || first > s.size()) return textResult(QString());
    return textResult(s.mid(static_cast<qsizetype>(first - 1), static_cast<qsizetype>(end - first)));
}

template <bool upper>
TsqlValue caseFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    const QString s = textArg(v);
    return textResult(upper ? s.toUpper() : s.toLower());
}

TsqlValue replaceFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    QString s = textArg(readValue(argv[0]));
    const QString find = textArg(readValue(argv[1]));
    const QString with = textArg(readValue(argv[2]));
    // An empty search text leaves the string unchanged; QString::replace would otherwise insert
    // `with` around every character.
    if (find.isEmpty()) return textResult(s);
    return textResult(s.replace(find, with, Qt::CaseInsensitive));
}

TsqlValue replicateFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    const QString s = textArg(readValue(argv[0]));
    const long long n = intArg(readValue(argv[1]));
    if (n < 0) return TsqlValue::null();
    // Multiplied as doubles so that a huge count cannot overflow the check itself. The limit is
    // 8,192,000 characters, tested before any memory is taken.
    if (static_cast<double>(n) * static_cast<double>(s.size()) > 8000.0 * 1024)
        throw TsqlError{QStringLiteral("The result of REPLICATE is too long.")};
    return textResult(s.repeated(static_cast<qsizetype>(n)));
}

TsqlValue reverseFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    QString s = textArg(v);
    std::reverse(s.begin(), s.end());
    return textResult(s);
}

TsqlValue stuffFunction(int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return TsqlValue::null();
    QString s = textArg(readValue(argv[0]));
    const long long start = intArg(readValue(argv[1]));
    const long long length = intArg(readValue(argv[2]));
    const QString with = textArg(readValue(argv[3]));
    // The start must fall on an existing character, so an empty text gives null. A length of 0
    // inserts without deleting, and one past the end deletes up to the end: stuff('abcdef', 2, 3,
    // 'XY') gives 'aXYef'.
    if (start < 1 || start > s.size() || length < 0) return TsqlValue::null();
    return textResult(s.replace(static_cast<qsizetype>(start - 1), static_cast<qsizetype>(length), with));
}

// Formats a number right-aligned in `length` characters, 10 by default, with no decimals unless
// asked for. For str(123.456, 5, 2) the value is rounded to 123.46, which needs six characters, so
// one decimal is dropped and '123.5' results.
TsqlValue strFunction(int argc, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    double x = v.number();
    if (v.isText()) {
        bool ok = false;
        x = v.qtext().trimmed().toDouble(&ok);
        if (!ok) throw TsqlError{QStringLiteral("Error converting data type varchar to float.")};
    }
    const long long length = argc > 1 ? intArg(readValue(argv[1])) : 10;
    long long decimals = argc > 2 ? intArg(readValue(argv[2])) : 0;
    if (length < 1 || length > 8000 || decimals < 0) return TsqlValue::null();
    decimals = std::min(decimals, 16LL);
    const double f = std::pow(10.0, static_cast<double>(decimals));
    char buffer[400];
    // Going through 15 significant digits removes binary noise before rounding, so a value that
    // reads as an exact half is rounded away from zero.
    std::snprintf(buffer, sizeof buffer, "%.15g", x * f);
    const double rounded = std::round(std::strtod(buffer, nullptr)) / f;
    // The decimals shrink to fit the length before the number gives up.
    for (long long d = decimals; d >= 0; --d) {
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(d), rounded);
        if (static_cast<long long>(std::strlen(buffer)) <= length || d == 0) break;
    }
    QString s = QString::fromLatin1(buffer);
    // Even without decimals the number is too wide, so stars fill the field: str(1234, 3) gives
    // '***'.
    if (s.size() > length) return textResult(QString(static_cast<qsizetype>(length), QLatin1Char('*')));
    return textResult(s.rightJustified(static_cast<qsizetype>(length), QLatin1Char(' ')));
}

TsqlValue spaceFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    const long long n = intArg(v);
    if (n < 0) return TsqlValue::null();
    // Longer requests are cut to 8000 blanks without an error.
    return textResult(QString(static_cast<qsizetype>(std::min(n, 8000LL)), QLatin1Char(' ')));
}

// Unlike the other functions it makes no null test: every argument goes through textOf, and the
// result is always text.
TsqlValue concatFunction(int argc, sqlite3_value** argv) {
    std::string out;
    for (int k = 0; k < argc; ++k) out += textOf(readValue(argv[k]));
    return TsqlValue::text(std::move(out));
}

TsqlValue charFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    const long long n = intArg(v);
    if (n < 0 || n > 255) return TsqlValue::null();
    // The code is taken as a Unicode code point and stored as UTF-8, so char(233) is one character
    // but two bytes.
    return textResult(QString(QChar(static_cast<char16_t>(n))));
}

TsqlValue asciiFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return v;
    const QString s = textArg(v);
    if (s.isEmpty()) return TsqlValue::null();
    // Characters above 255 have no single-byte code and report that of '?', 63.
    return TsqlValue::integer(s[0].unicode() <= 255 ? s[0].unicode() : '?');
}

}  // namespace

bool likeMatches(const QString& pattern, const QString& text) {
    return matchFrom(pattern, 0, text, 0);
}

// SQLite chooses a function by name and argument count, so each optional argument needs its own
// registration, and the callback tells the forms apart by argc. The count -1 lets concat take any
// number.
void registerStringFunctions(sqlite3* db) {
    registerFunction(db, "len", 1, lenFunction);
    registerFunction(db, "datalength", 1, datalengthFunction);
    registerFunction(db, "charindex", 2, charindexFunction);
    registerFunction(db, "charindex", 3, charindexFunction);
    registerFunction(db, "patindex", 2, patindexFunction);
    registerFunction(db, kLeftFunction, 2, sideFunction<true>);
    registerFunction(db, kRightFunction, 2, sideFunction<false>);
    registerFunction(db, "substring", 3, substringFunction);
    registerFunction(db, "upper", 1, caseFunction<true>);
    registerFunction(db, "lower", 1, caseFunction<false>);
    registerFunction(db, "replace", 3, replaceFunction);
    registerFunction(db, "replicate", 2, replicateFunction);
    registerFunction(db, "reverse", 1, reverseFunction);
    registerFunction(db, "stuff", 4, stuffFunction);
    registerFunction(db, "str", 1, strFunction);
    registerFunction(db, "str", 2, strFunction);
    registerFunction(db, "str", 3, strFunction);
    registerFunction(db, "space", 1, spaceFunction);
    registerFunction(db, "concat", -1, concatFunction);
    registerFunction(db, "char", 1, charFunction);
    registerFunction(db, "ascii", 1, asciiFunction);
}

}  // namespace plat::db::embedded
