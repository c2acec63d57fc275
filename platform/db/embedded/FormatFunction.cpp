/*
 * Turns a number or a date into text by a .NET-style format string and offers that to SQL as
 * "format". Dates and text values are parsed, then written by a one-letter standard format or a
 * custom pattern; a standard date format is itself only a lookup of a custom pattern. Numbers go
 * to a standard format when the string is a letter with at most two digits, else to a custom
 * pattern. An empty optional on the way back becomes NULL, while an unsupported culture or an
 * unreadable date throws TsqlError.
 */
#include "FormatFunction.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <optional>

#include "DateValues.h"
#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

// Only the currency sign depends on the culture; separators and names are the same for both.
struct Culture {
    bool invariant = false;
    QString currency() const { return invariant ? QStringLiteral("\u00A4") : QStringLiteral("$"); }
};

// The digits of |x| rounded half away from zero to `decimals` places, through 15 significant
// digits as .NET Framework formats a double.
QString fixedDigits(double x, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.15g", std::fabs(x));
    const double exact = std::strtod(buffer, nullptr);
    const double f = std::pow(10.0, decimals);
    double scaled = exact * f;
    // The product can land just under a half: 1.005 * 100 is 100.49999999999999 as a double.
    // Printed to 15 digits it is 100.5 again, which rounds to 101 and gives 1.01 instead of 1.00.
    std::snprintf(buffer, sizeof buffer, "%.15g", scaled);
    scaled = std::round(std::strtod(buffer, nullptr));
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, scaled / f);
    return QString::fromLatin1(buffer);
}

// Expects digits without a sign, as a minus would be counted as a digit. Working from the right
// keeps the remaining positions valid after each insert: 1234567.5 gets commas at 4, then 1, and
// becomes 1,234,567.5.
QString grouped(const QString& digits) {
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    const QString rest = point < 0 ? QString() : digits.mid(point);
    for (qsizetype k = whole.size() - 3; k > 0; k -= 3) whole.insert(k, QLatin1Char(','));
    return whole + rest;
}

// Asked of the rounded text, so that -0.001 with two decimals shows 0.00 and not -0.00. Empty text
// counts as zero too.
bool isZero(const QString& digits) {
    for (const QChar c : digits)
        if (c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char(',')) return false;
    return true;
}

// A precision of -1 means that none was given. The letter's case matters only for X and E, where
// it sets the case of the output.
std::optional<QString> standardNumber(const TsqlValue& v, QChar letter, int precision,
                                      const Culture& culture) {
    const double x = v.number();
    const bool negative = x < 0;
    const bool integer = v.kind == TsqlValue::Kind::Int;
    auto sign = [&](const QString& body) {
        return negative && !isZero(body) ? QLatin1Char('-') + body : body;
    };
    switch (letter.toUpper().toLatin1()) {
        case 'N':
            return sign(grouped(fixedDigits(x, precision < 0 ? 2 : precision)));
        case 'F':
            return sign(fixedDigits(x, precision < 0 ? 2 : precision));
        case 'C': {
            const QString body = grouped(fixedDigits(x, precision < 0 ? 2 : precision));
            // Parentheses replace the minus sign: -1234.5 becomes ($1,234.50).
            if (negative && !isZero(body)) return QStringLiteral("(") + culture.currency() + body + QStringLiteral(")");
            return culture.currency() + body;
        }
        case 'P':
            return sign(grouped(fixedDigits(x * 100, precision < 0 ? 2 : precision))) +
                   QStringLiteral(" %");
        case 'D': {
            if (!integer) return std::nullopt;
            QString digits = QString::number(v.i < 0 ? -v.i : v.i);
            // Precision is here the least number of digits, sign not counted: -42 with D5 gives
            // -00042.
            if (precision > digits.size()) digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            return negative ? QLatin1Char('-') + digits : digits;
        }
        case 'X': {
            if (!integer) return std::nullopt;
            QString digits = QString::number(static_cast<qulonglong>(v.i), 16);
            if (letter.isUpper()) digits = digits.toUpper();
            if (precision > digits.size()) digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            return digits;
        }
        case 'E': {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*e", precision < 0 ? 6 : precision, x);
            QString s = QString::fromLatin1(buffer);
            const qsizetype e = s.indexOf(QLatin1Char('e'));
            // Skips the "e" and its sign. printf writes at least two exponent digits and this
            // format wants three, so 1234.5 with E2 goes from 1.23e+03 to 1.23E+003.
            QString exponent = s.mid(e + 2);
            while (exponent.size() < 3) exponent.prepend(QLatin1Char('0'));
            return s.left(e) + (letter.isUpper() ? QStringLiteral("E") : QStringLiteral("e")) +
                   s.mid(e + 1, 1) + exponent;
        }
        case 'G': {
            if (integer) return QString::number(v.i);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*G", precision <= 0 ? 15 : precision, x);
            QString s = QString::fromLatin1(buffer);
            const qsizetype e = s.indexOf(QLatin1Char('E'));
            if (e >= 0) {  // E+05 -> E+05 (two digits at least, as .NET)
                QString exponent = s.mid(e + 2);
                while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
                s = s.left(e + 2) + exponent;
            }
            return s;
        }
        default:
            return std::nullopt;
    }
}

// "#,##0.00", "0.0%", "000": digit placeholders with an optional group separator, decimal point
// and percent sign, and literal text around them.
std::optional<QString> customNumber(const TsqlValue& v, const QString& format) {
    const QString f = format.section(QLatin1Char(';'), 0, 0);
    qsizetype first = -1, last = -1;
    for (qsizetype k = 0; k < f.size(); ++k)
        if (f[k] == QLatin1Char('0') || f[k] == QLatin1Char('#')) {
            if (first < 0) first = k;
            last = k;
        }
    if (first < 0) return f;  // no placeholder: the text itself
    // A point right after the last placeholder belongs to the pattern.
    const QString prefix = f.left(first);
    // Commas and the point within this span steer the number; what lies outside is copied as it
    // stands. "$#,##0.00 net" splits into "$", "#,##0.00" and " net".
    const QString pattern = f.mid(first, last - first + 1);
    const QString suffix = f.mid(last + 1);
    // The sign stays in the text and also scales the value: 0.256 with "0.0%" gives 25.6%.
    const bool percent = prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%'));
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    const bool groups = whole.contains(QLatin1Char(','));
    // A "0" demands a digit and a "#" only allows one. "0.0#" has at least one and at most two
    // decimals, so 1.5 is first written as 1.50 and then trimmed to 1.5.
    const int minWhole = static_cast<int>(whole.count(QLatin1Char('0')));
    const int minFraction = static_cast<int>(fraction.count(QLatin1Char('0')));
    const int maxFraction = minFraction + static_cast<int>(fraction.count(QLatin1Char('#')));
    double x = v.number() * (percent ? 100 : 1);
    QString digits = fixedDigits(x, maxFraction);
    qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString w = dot < 0 ? digits : digits.left(dot);
    QString fr = dot < 0 ? QString() : digits.mid(dot + 1);
    while (fr.size() > minFraction && fr.endsWith(QLatin1Char('0'))) fr.chop(1);
    // Without a "0" before the point a lone zero is dropped: 0.5 with "#.##" gives .5.
    if (w == QLatin1String("0") && minWhole == 0) w.clear();
    while (w.size() < minWhole) w.prepend(QLatin1Char('0'));
    // Grouping comes after the zero padding so that padded digits get commas too: 5 with "0,000"
    // becomes 0005, then 0,005.
    if (groups) w = grouped(w);
    QString body = fr.isEmpty() ? w : w + QLatin1Char('.') + fr;
    if (body.isEmpty()) body = QString();
    // The minus goes before the prefix, so -5 with "$0" gives -$5.
    const bool negative = x < 0 && !isZero(body);
    return (negative ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

QString pad(int n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// Reads the pattern from left to right, taking a run of one repeated letter as one field whose
// length picks its form. Case matters: M is the month, m the minute.
QString customDate(const DateTimeValue& d, const QString& f) {
    QString out;
    qsizetype k = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (k + n < f.size() && f[k + n] == c) ++n;
        return static_cast<int>(n);
    };
    // Midnight and noon both show as 12, and 13 shows as 1.
    const int h12 = d.hour() % 12 == 0 ? 12 : d.hour() % 12;
    while (k < f.size()) {
        const QChar c = f[k];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = f.indexOf(c, k + 1);
            // A quote that is never closed takes the rest of the pattern as literal text.
            const qsizetype end = close < 0 ? f.size() : close;
            out += f.mid(k + 1, end - k - 1);
            k = end + 1;
            continue;
        }
        // The escaped character is copied unread; a backslash at the very end falls through and is
        // copied itself.
        if (c == QLatin1Char('\\') && k + 1 < f.size()) {
            out += f[k + 1];
            k += 2;
            continue;
        }
        const int n = run(c);
        switch (c.toLatin1()) {
            case 'y':
                // pad never cuts, so the century has to be taken off first: 2005 gives 5 for "y",
                // 05 for "yy" and 2005 for "yyyy".
                out += n <= 2 ? pad(d.date.year() % 100, n) : pad(d.date.year(), n);
                break;
            case 'M':
                out += n >= 4   ? monthName(d.date.month())
                       : n == 3 ? monthName(d.date.month()).left(3)
                                : pad(d.date.month(), n);
                break;
            case 'd':
                out += n >= 4   ? weekdayName(d.date.dayOfWeek())
                       : n == 3 ? weekdayName(d.date.dayOfWeek()).left(3)
                                : pad(d.date.day(), n);
                break;
            case 'H':
                // The width stops at two, but the whole run is still consumed below.
                out += pad(d.hour(), std::min(n, 2));
                break;
            case 'h':
                out += pad(h12, std::min(n, 2));
                break;
            case 'm':
                out += pad(d.minute(), std::min(n, 2));
                break;
            case 's':
                out += pad(d.second(), std::min(n, 2));
                break;
            case 'f':
            case 'F': {
                // Padding to nine digits keeps the leading zeros: 5000000 nanoseconds with "fff"
                // give 005. At most seven digits are shown, and "F" then drops trailing zeros.
                QString frac = QString::number(d.nanos % 1000000000LL).rightJustified(9, QLatin1Char('0')).left(std::min(n, 7));
                if (c == QLatin1Char('F')) {
                    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
                }
                out += frac;
                break;
            }
            case 't':
                out += (d.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM")).left(n == 1 ? 1 : 2);
                break;
            default:
                // Separators land here, as do characters outside Latin-1, for which toLatin1 gives
                // 0.
                out += QString(n, c);
                break;
        }
        k += n;
    }
    return out;
}

// Unlike the numeric letters, most of these differ by case: d is the short date, D the long one.
std::optional<QString> standardDate(const DateTimeValue& d, QChar letter) {
    switch (letter.toLatin1()) {
        case 'd':
            return customDate(d, QStringLiteral("M/d/yyyy"));
        case 'D':
            return customDate(d, QStringLiteral("dddd, MMMM d, yyyy"));
        case 'f':
            return customDate(d, QStringLiteral("dddd, MMMM d, yyyy h:mm tt"));
        case 'F':
            return customDate(d, QStringLiteral("dddd, MMMM d, yyyy h:mm:ss tt"));
        case 'g':
            return customDate(d, QStringLiteral("M/d/yyyy h:mm tt"));
        case 'G':
            return customDate(d, QStringLiteral("M/d/yyyy h:mm:ss tt"));
        case 'm':
        case 'M':
            return customDate(d, QStringLiteral("MMMM d"));
        case 's':
            return customDate(d, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        case 't':
            return customDate(d, QStringLiteral("h:mm tt"));
        case 'T':
            return customDate(d, QStringLiteral("h:mm:ss tt"));
        case 'u':
            return customDate(d, QStringLiteral("yyyy-MM-dd HH:mm:ss'Z'"));
        case 'y':
        case 'Y':
            return customDate(d, QStringLiteral("MMMM yyyy"));
        case 'o':
        case 'O':
            return customDate(d, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.fffffff"));
        case 'r':
        case 'R':
            // GMT must be quoted, or its M would be read as the month.
            return customDate(d, QStringLiteral("ddd, dd MMM yyyy HH':'mm':'ss 'GMT'"));
        default:
            return std::nullopt;
    }
}

TsqlValue formatFunction(int argc, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    const TsqlValue f = readValue(argv[1]);
    Culture culture;
    if (argc > 2) {
        const TsqlValue c = readValue(argv[2]);
        const QString name = c.qtext();
        if (name.isEmpty() || name.compare(QLatin1String("iv"), Qt::CaseInsensitive) == 0)
            culture.invariant = true;
        else if (name.compare(QLatin1String("en-US"), Qt::CaseInsensitive) != 0)
            throw TsqlError{QStringLiteral("The embedded engine does not support the culture "
                                           "'%1' in FORMAT.")
                                .arg(name)};
    }
    // Tested after the culture, so an unsupported culture is an error even when the value is NULL.
    if (v.isNull() || f.isNull()) return TsqlValue::null();
    const QString format = f.qtext();
    std::optional<QString> out;
    // Text counts as a date even without a date subtype; it is never tried as a number.
    const bool date = subtype::isDateOrTime(v.sub) || v.isText();
    if (date) {
        const std::optional<DateTimeValue> d = parseDateTime(v.s);
        if (!d)
            throw TsqlError{QStringLiteral("Argument data type varchar is invalid for argument 1 "
                                           "of format function.")};
        // Length decides: "d" is the standard short date, while "dd" is a custom pattern giving
        // just the day.
        out = format.size() == 1 ? standardDate(*d, format[0]) : customDate(*d, format);
    } else {
        const QChar letter = format.isEmpty() ? QChar() : format[0];
        bool precisionOk = true;
        // "N2" yields N and 2, "N" yields -1. When the rest is not a number, precisionOk turns
        // false and the string is read as a custom pattern.
        const int precision = format.size() > 1 ? format.mid(1).toInt(&precisionOk) : -1;
        if (letter.isLetter() && precisionOk && format.size() <= 3)
            out = standardNumber(v, letter, precision, culture);
        else
            out = customNumber(v, format);
    }
    if (!out) return TsqlValue::null();
    return TsqlValue::text(out->toStdString());
}

}  // namespace

// Registered once for each argument count; formatFunction tells the two apart by argc.
void registerFormatFunction(sqlite3* db) {
    registerFunction(db, "format", 2, formatFunction);
    registerFunction(db, "format", 3, formatFunction);
}

}  // namespace plat::db::embedded
