/*
 * Turns date text and numbers into a DateTimeValue, which is a calendar date plus nanoseconds
 * since midnight, and writes such values back as text. Reading runs on one Reader cursor that
 * readTime and readDate move along the string, and parseDateTime accepts a result only when the
 * whole text has been consumed. dateOf sends text to that parser and works out numbers itself, and
 * requireDate turns its empty result into a TsqlError. For writing, dateResult has one fixed form
 * per subtype, while formatDateStyle chooses the form by style number.
 */
#include "DateValues.h"

#include <cmath>
#include <cstdio>

namespace plat::db::embedded {
namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Monday stands first because weekdayName indexes with Qt's day number less one.
const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                             "Friday", "Saturday", "Sunday"};

// A cursor over the text. Its methods only move p forward, so a caller that wants to try another
// form must save p and put it back, as parseDateTime does.
struct Reader {
    std::string_view t;
    size_t p = 0;
    bool end() const { return p >= t.size(); }
    bool digit() const { return !end() && t[p] >= '0' && t[p] <= '9'; }
    // Reads 1..max digits; -1 when there is none.
    int number(int max, int* count = nullptr) {
        // Digits beyond max stay unread: number(2) on "2024" gives 20 and leaves p on the third
        // character. The largest max passed is 8, so the value fits an int.
        int n = 0, k = 0;
        while (k < max && digit()) {
            n = n * 10 + (t[p++] - '0');
            ++k;
        }
        if (count) *count = k;
        return k == 0 ? -1 : n;
    }
    bool take(char c) {
        if (!end() && t[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    void blanks() {
        while (!end() && (t[p] == ' ' || t[p] == '\t')) ++p;
    }
};

// The count of digits written decides, not the value: "49" becomes 2049 and "50" becomes 1950, but
// "0049" stays year 49.
int fullYear(int y, int digits) {
    if (digits > 2) return y;
    return y < 50 ? 2000 + y : 1900 + y;  // the two-digit year cut-off 2049
}

// hh:mi[:ss[.fraction]] [AM|PM]
bool readTime(Reader& r, long long& nanos) {
    const int h = r.number(2);
    if (h < 0 || !r.take(':')) return false;
    const int mi = r.number(2);
    if (mi < 0) return false;
    int s = 0;
    long long fraction = 0;
    if (r.take(':')) {
        s = r.number(2);
        if (s < 0) return false;
        if (r.take('.') || r.take(':')) {
            int digits = 0;
            long long f = 0;
            while (r.digit()) {
                // Digits after the ninth are consumed but dropped, as nanoseconds cannot hold
                // them.
                if (digits < 9) {
                    f = f * 10 + (r.t[r.p] - '0');
                    ++digits;
                }
                ++r.p;
            }
            if (digits == 0) return false;
            // Scales the fraction to nanoseconds: ".123" is read as 123 with three digits, and six
            // more factors of ten make it 123000000.
            for (int k = digits; k < 9; ++k) f *= 10;
            fraction = f;
        }
    }
    r.blanks();
    int hour = h;
    if (r.p + 1 < r.t.size() && (r.t[r.p + 1] == 'M' || r.t[r.p + 1] == 'm')) {
        const char c = r.t[r.p];
        if (c == 'A' || c == 'a' || c == 'P' || c == 'p') {
            if (h < 1 || h > 12) return false;
            // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM
            // gives 12 and 1 PM gives 13.
            hour = h % 12 + ((c == 'P' || c == 'p') ? 12 : 0);
            r.p += 2;
        }
    }
    if (hour > 23 || mi > 59 || s > 59) return false;
    // Written only after every check, so a failed attempt leaves the caller's value alone.
    // 13:45:00.123 is 49500 seconds and gives 49500123000000.
    nanos = ((hour * 60LL + mi) * 60 + s) * 1000000000LL + fraction;
    return true;
}

// The number of leading digits selects the form: eight are yyyymmdd, six are yymmdd under style 12
// only, four open a year-first date, and one or two open a date with its year last. QDate::isValid
// then refuses days that do not exist, such as 30 February.
bool readDate(Reader& r, int style, QDate& date) {
    const size_t start = r.p;
    int c1 = 0;
    const int a = r.number(8, &c1);
    if (a < 0) return false;
    if (c1 == 8 && (r.end() || r.t[r.p] == ' ' || r.t[r.p] == 'T')) {  // yyyymmdd
        // 20240131 splits into 20240131 / 10000 = 2024, 202401 % 100 = 1 and 31.
        date = QDate(a / 10000, a / 100 % 100, a % 100);
        return date.isValid();
    }
    if (c1 == 6 && (style == 12) && (r.end() || r.t[r.p] == ' ')) {  // yymmdd
        date = QDate(fullYear(a / 10000, 2), a / 100 % 100, a % 100);
        return date.isValid();
    }
    if (r.end()) return false;
    const char sep = r.t[r.p];
    if (sep != '-' && sep != '/' && sep != '.') return false;
    ++r.p;
    int c2 = 0, c3 = 0;
    const int b = r.number(2, &c2);
    // The second separator must equal the first, so "2024-01/31" is refused.
    if (b < 0 || !r.take(sep)) return false;
    const int c = r.number(4, &c3);
    if (c < 0) return false;
    int y, m, d;
    if (c1 == 4) {  // y-m-d
        y = a;
        m = b;
        d = c;
    } else {
        // Only the style can tell day from month here: 1/2/24 is 2 January 2024 without one and 1
        // February 2024 in style 3 or 103.
        const bool dayFirst = style == 3 || style == 103 || style == 4 || style == 104 ||
                              style == 5 || style == 105;
        y = fullYear(c, c3);
        m = dayFirst ? b : a;
        d = dayFirst ? a : b;
        if (c1 > 2) return false;
    }
    (void)start;
    date = QDate(y, m, d);
    return date.isValid();
}

}  // namespace

std::optional<DateTimeValue> parseDateTime(std::string_view text, int style) {
    Reader r{text};
    r.blanks();
    DateTimeValue v;
    const size_t save = r.p;
    long long nanos = 0;
    // A date fails this attempt because no colon follows its first one or two digits; the cursor
    // then goes back to the saved start.
    if (readTime(r, nanos)) {  // a time alone: on 1900-01-01
        r.blanks();
        if (!r.end()) return std::nullopt;
        v.nanos = nanos;
        return v;
    }
    r.p = save;
    if (!readDate(r, style, v.date)) return std::nullopt;
    // A "T" must be followed by a time, but a blank may be mere trailing space: the comma
    // expression skips the blanks and asks for a time only if text remains.
    if (r.take('T') || (r.take(' ') && (r.blanks(), !r.end()))) {
        if (!readTime(r, nanos)) return std::nullopt;
        v.nanos = nanos;
    }
    r.blanks();
    if (!r.end()) return std::nullopt;
    return v;
}

std::optional<DateTimeValue> dateOf(const TsqlValue& v) {
    if (v.isText()) return parseDateTime(v.s);
    if (v.isNumber()) {
        const double days = v.number();
        DateTimeValue out;
        // Rounding down keeps the time of day positive for days before 1900: -0.25 splits into day
        // -1 and 0.75, which is 18:00 on 1899-12-31.
        const double whole = std::floor(days);
        out.date = QDate(1900, 1, 1).addDays(static_cast<qint64>(whole));
        out.nanos = static_cast<long long>((days - whole) * 86400000.0 + 0.5) * 1000000LL;
        return out;
    }
    return std::nullopt;
}

DateTimeValue requireDate(const TsqlValue& v) {
    if (std::optional<DateTimeValue> d = dateOf(v)) return *d;
    throw TsqlError{QStringLiteral(
        "Conversion failed when converting date and/or time from character string.")};
}

TsqlValue dateResult(const DateTimeValue& v, unsigned sub) {
    char buffer[64];
    if (sub == subtype::kDate) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", v.date.year(), v.date.month(),
                      v.date.day());
    } else if (sub == subtype::kTime) {
        // The fraction has seven digits, cut and not rounded: 123456789 nanoseconds are written as
        // 1234567.
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%07lld", v.hour(), v.minute(),
                      v.second(), v.nanos % 1000000000LL / 100);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.date.year(),
                      v.date.month(), v.date.day(), v.hour(), v.minute(), v.second(),
                      v.millisecond());
    }
    return TsqlValue::text(buffer, sub);
}

std::optional<std::string> formatDateStyle(const DateTimeValue& v, unsigned sub, int style) {
    const int y = v.date.year(), m = v.date.month(), d = v.date.day();
    // Styles under 100 write a two-digit year, except those listed here: 2024 is 24 in style 3 and
    // 2024 in style 103.
    const int yy = style < 100 && style != 0 && style != 20 && style != 21 && style != 23 &&
                           style != 25 && style != 8
                       ? y % 100
                       : y;
    const bool century = yy == y;
    char date[64], time[64];
    // The date must be valid: an invalid QDate has month 0, which would index before the table.
    const char* mon = kMonths[m - 1];
    const int h12 = v.hour() % 12 == 0 ? 12 : v.hour() % 12;
    const char* ampm = v.hour() < 12 ? "AM" : "PM";
    auto ymd = [&](const char* f) {
        // The star in the format takes the width from the argument before the year, here 4 or 2.
        std::snprintf(date, sizeof date, f, century ? 4 : 2, yy, m, d);
    };
    switch (style) {
        case 0:
        case 100:
            if (sub == subtype::kDate) {
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
                return std::string(date);
            }
            if (sub == subtype::kTime) break;
            // 31 January 2024 at 13:45 gives "Jan 31 2024  1:45PM"; day and hour are padded with a
            // blank, not a zero.
            std::snprintf(date, sizeof date, "%.3s %2d %04d %2d:%02d%s", mon, d, y, h12,
                          v.minute(), ampm);
            return std::string(date);
        case 1:
        case 101:
            std::snprintf(date, sizeof date, "%02d/%02d/%0*d", m, d, century ? 4 : 2, yy);
            return std::string(date);
        case 2:
        case 102:
            ymd("%0*d.%02d.%02d");
            return std::string(date);
        case 3:
        case 103:
            std::snprintf(date, sizeof date, "%02d/%02d/%0*d", d, m, century ? 4 : 2, yy);
            return std::string(date);
        case 4:
        case 104:
            std::snprintf(date, sizeof date, "%02d.%02d.%0*d", d, m, century ? 4 : 2, yy);
            return std::string(date);
        case 5:
        case 105:
            std::snprintf(date, sizeof date, "%02d-%02d-%0*d", d, m, century ? 4 : 2, yy);
            return std::string(date);
        case 10:
        case 110:
            std::snprintf(date, sizeof date, "%02d-%02d-%0*d", m, d, century ? 4 : 2, yy);
            return std::string(date);
        case 11:
        case 111:
            ymd("%0*d/%02d/%02d");
            return std::string(date);
        case 12:
        case 112:
            std::snprintf(date, sizeof date, "%0*d%02d%02d", century ? 4 : 2, yy, m, d);
            return std::string(date);
        case 8:
        case 108:
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", v.hour(), v.minute(), v.second());
            return std::string(time);
        case 20:
        case 120:
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, v.hour(),
                          v.minute(), v.second());
            // The first ten characters are the yyyy-mm-dd part, all that a plain date shows.
            return sub == subtype::kDate ? std::string(date, 10) : std::string(date);
        case 21:
        case 25:
        case 121:
            if (sub == subtype::kDate) {
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
                return std::string(date);
            }
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d,
                          v.hour(), v.minute(), v.second(), v.millisecond());
            return std::string(date);
        case 23:
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
            return std::string(date);
        case 126:
            std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, v.hour(),
                          v.minute(), v.second());
            // The fraction is left out altogether when the milliseconds are zero.
            if (v.millisecond() != 0) {
                std::snprintf(time, sizeof time, ".%03d", v.millisecond());
                return std::string(date) + time;
            }
            return std::string(date);
        default:
            break;
    }
    return std::nullopt;
}

// The month must be 1 to 12; there is no range check.
QString monthName(int month) {
    return QString::fromLatin1(kMonths[month - 1]);
}

QString weekdayName(int dayOfWeek) {
    return QString::fromLatin1(kDays[dayOfWeek - 1]);
}

}  // namespace plat::db::embedded
