/*
 * Implements the T-SQL date functions on SQLite values. Functions with a datepart argument first
 * turn its name into a Part; a NULL operand then gives NULL, and requireDate yields a
 * DateTimeValue, a calendar date plus nanoseconds since midnight, on which the arithmetic is done.
 * Results go back as an integer, a text or a date with a subtype. The functions share no changing
 * state, and faults are raised as TsqlError.
 */
#include "DateFunctions.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "DateValues.h"
#include "TsqlTypes.h"
#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
    Microsecond,
    Nanosecond,
    IsoWeek,
};

// Compares the name exactly, so a datepart is found only in lower case. The abbreviations are easy
// to mix up: "m" and "mm" are months while "mi" and "n" are minutes, and "y" is the day of the
// year while "yy" is the year.
Part partOf(sqlite3_value* v) {
    const std::string name = readValue(v).s;
    static const std::pair<const char*, Part> kParts[] = {
        {"year", Part::Year},           {"yy", Part::Year},
        {"yyyy", Part::Year},           {"quarter", Part::Quarter},
        {"qq", Part::Quarter},          {"q", Part::Quarter},
        {"month", Part::Month},         {"mm", Part::Month},
        {"m", Part::Month},             {"dayofyear", Part::DayOfYear},
        {"dy", Part::DayOfYear},        {"y", Part::DayOfYear},
        {"day", Part::Day},             {"dd", Part::Day},
        {"d", Part::Day},               {"week", Part::Week},
        {"wk", Part::Week},             {"ww", Part::Week},
        {"weekday", Part::Weekday},     {"dw", Part::Weekday},
        {"w", Part::Weekday},           {"hour", Part::Hour},
        {"hh", Part::Hour},             {"minute", Part::Minute},
        {"mi", Part::Minute},           {"n", Part::Minute},
        {"second", Part::Second},       {"ss", Part::Second},
        {"s", Part::Second},            {"millisecond", Part::Millisecond},
        {"ms", Part::Millisecond},      {"microsecond", Part::Microsecond},
        {"mcs", Part::Microsecond},     {"nanosecond", Part::Nanosecond},
        {"ns", Part::Nanosecond},       {"iso_week", Part::IsoWeek},
        {"isowk", Part::IsoWeek},       {"isoww", Part::IsoWeek},
    };
    for (const auto& [n, p] : kParts)
        if (name == n) return p;
    throw TsqlError{QStringLiteral("'%1' is not a recognized datepart option.")
                        .arg(QString::fromStdString(name))};
}

// The subtype a function's date result keeps: a date stays a date, anything else is datetime.
unsigned resultSubtype(const TsqlValue& v) {
    // A time keeps its subtype here as well as a date; only the remaining values become datetime.
    return v.sub == subtype::kDate || v.sub == subtype::kTime ? v.sub : subtype::kDateTime;
}

TsqlValue now(bool utc) {
    const QDateTime t = utc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime();
    DateTimeValue v;
    v.date = t.date();
    // The clock is read in milliseconds and scaled to nanoseconds, so the last six digits of nanos
    // are zero, for sysdatetime as for getdate.
    v.nanos = static_cast<long long>(t.time().msecsSinceStartOfDay()) * 1000000LL;
    return dateResult(v, subtype::kDateTime);
}

TsqlValue getdateFunction(int, sqlite3_value**) {
    return now(false);
}
TsqlValue getutcdateFunction(int, sqlite3_value**) {
    return now(true);
}

constexpr long long kNanosPerDay = 86400000000000LL;

TsqlValue dateaddFunction(int, sqlite3_value** argv) {
    // Resolved before the NULL test, so an unknown datepart raises an error even when the number
    // or the date is NULL.
    const Part part = partOf(argv[0]);
    const TsqlValue n = readValue(argv[1]);
    const TsqlValue d = readValue(argv[2]);
    if (n.isNull() || d.isNull()) return TsqlValue::null();
    long long count = 0;
    // A text count must parse as an integer, otherwise the call raises. A fractional number is cut
    // toward zero instead: 1.9 adds 1 and -1.9 adds -1.
    if (n.isText()) {
        const std::optional<long long> parsed = parseInteger(n.s);
        if (!parsed)
            throw TsqlError{QStringLiteral("Conversion failed when converting the varchar value "
                                           "'%1' to data type int.")
                                .arg(n.qtext())};
        count = *parsed;
    } else {
        count = n.kind == TsqlValue::Kind::Int ? n.i : static_cast<long long>(std::trunc(n.d));
    }
    DateTimeValue v = requireDate(d);
    long long nanos = 0;
    // Parts of a day or longer move the date at once and leave the time of day alone. Shorter
    // parts only collect nanoseconds, which are carried into the date after the switch.
    switch (part) {
        case Part::Year:
            v.date = v.date.addYears(static_cast<int>(count));
            break;
        case Part::Quarter:
            v.date = v.date.addMonths(static_cast<int>(count * 3));
            break;
        case Part::Month:
            // Qt moves a day that the target month lacks back to that month's last day: 31 January
            // 2024 plus one month is 29 February 2024.
            v.date = v.date.addMonths(static_cast<int>(count));
            break;
        case Part::DayOfYear:
        case Part::Day:
        // Day of year and weekday name the same step as day when adding: each counts single days.
        case Part::Weekday:
            v.date = v.date.addDays(count);
            break;
        case Part::Week:
            v.date = v.date.addDays(count * 7);
            break;
        case Part::Hour:
            nanos = count * 3600000000000LL;
            break;
        case Part::Minute:
            nanos = count * 60000000000LL;
            break;
        case Part::Second:
            nanos = count * 1000000000LL;
            break;
        case Part::Millisecond:
            nanos = count * 1000000LL;
            break;
        case Part::Microsecond:
            nanos = count * 1000LL;
            break;
        case Part::Nanosecond:
            nanos = count;
            break;
        case Part::IsoWeek:
            throw TsqlError{QStringLiteral("The datepart iso_week is not supported by date "
                                           "function dateadd for data type datetime.")};
    }
    if (nanos != 0) {
        long long total = v.nanos + nanos;
        long long days = total / kNanosPerDay;
        total %= kNanosPerDay;
        // C++ division rounds toward zero, so going back past midnight leaves a negative
        // remainder. 01:00 minus 2 hours gives a total of -1 hour and days 0; adding a day's
        // nanoseconds makes it 23:00, and days becomes -1. This keeps nanos within 0 to
        // kNanosPerDay - 1.
        if (total < 0) {
            total += kNanosPerDay;
            --days;
        }
        v.date = v.date.addDays(days);
        v.nanos = total;
    }
    // Checked after both the date step and the carry from the time, since either can leave the
    // range of years 1 to 9999.
    if (!v.date.isValid() || v.date.year() < 1 || v.date.year() > 9999)
        throw TsqlError{QStringLiteral("Adding a value to a 'datetime' column caused an "
                                       "overflow.")};
    return dateResult(v, resultSubtype(d));
}

// A continuous day count, so that subtracting two of them gives the days between the dates across
// months and years.
long long dayNumber(const DateTimeValue& v) {
    return v.date.toJulianDay();
}

// Counts the boundaries crossed from the first date to the second, not the full units elapsed: 31
// December 2023 to 1 January 2024 is 1 year, 1 quarter, 1 month and 1 day. The result is negative
// when the second date is the earlier one.
TsqlValue datediffFunction(int, sqlite3_value** argv) {
    const Part part = partOf(argv[0]);
    const TsqlValue a = readValue(argv[1]);
    const TsqlValue b = readValue(argv[2]);
    if (a.isNull() || b.isNull()) return TsqlValue::null();
    const DateTimeValue x = requireDate(a), y = requireDate(b);
    long long r = 0;
    const long long days = dayNumber(y) - dayNumber(x);
    switch (part) {
        case Part::Year:
            r = y.date.year() - x.date.year();
            break;
        case Part::Quarter:
            // Numbers the quarters continuously, four to a year, so that the difference holds
            // across years: October to December is 4 * year + 3, and the next January 4 * (year +
            // 1), one more.
            r = (y.date.year() * 4LL + (y.date.month() - 1) / 3) -
                (x.date.year() * 4LL + (x.date.month() - 1) / 3);
            break;
        case Part::Month:
            r = (y.date.year() * 12LL + y.date.month()) - (x.date.year() * 12LL + x.date.month());
            break;
        case Part::DayOfYear:
        case Part::Day:
        case Part::Weekday:
            r = days;
            break;
        case Part::Week: {
            // Weeks begin on Sunday: Julian day numbers with (n + 1) % 7 == 0 are Sundays.
            auto week = [](long long jd) { return (jd + 1) >= 0 ? (jd + 1) / 7 : -((-(jd + 1) + 6) / 7); };
            r = week(dayNumber(y)) - week(dayNumber(x));
            break;
        }
        case Part::IsoWeek:
            throw TsqlError{QStringLiteral("The datepart iso_week is not supported by date "
                                           "function datediff for data type datetime.")};
        case Part::Hour:
            // Minutes are left out on purpose of the count: 23:59 to 00:01 the next day is 24 + (0
            // - 23) = 1 hour.
            r = days * 24 + (y.hour() - x.hour());
            break;
        case Part::Minute:
            r = days * 1440 + (y.hour() * 60 + y.minute()) - (x.hour() * 60 + x.minute());
            break;
        case Part::Second:
            // Each side is cut to whole seconds before subtracting, so 0.9 s to 1.1 s counts as 1.
            // The finer parts below cut to their own unit in the same way.
            r = days * 86400 + (y.nanos / 1000000000LL) - (x.nanos / 1000000000LL);
            break;
        case Part::Millisecond:
            r = days * 86400000LL + (y.nanos / 1000000LL) - (x.nanos / 1000000LL);
            break;
        case Part::Microsecond:
            r = days * 86400000000LL + (y.nanos / 1000LL) - (x.nanos / 1000LL);
            break;
        case Part::Nanosecond:
            r = days * kNanosPerDay + y.nanos - x.nanos;
            break;
    }
    // The result has to fit T-SQL's 32-bit int, though it is computed in 64 bits. In milliseconds
    // 24 days (2073600000) still fit, while 25 days (2160000000) raise the error.
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        throw TsqlError{QStringLiteral(
            "The datediff function resulted in an overflow. The number of dateparts separating "
            "two date/time instances is too large. Try to use datediff with a less precise "
            "datepart.")};
    return TsqlValue::integer(r);
}

// Sunday 1 ... Saturday 7, as under the default first day of the week.
int weekday(const QDate& d) {
    // Qt counts Monday as 1 and Sunday as 7: the remainder turns Sunday into 0 and so into 1, and
    // Saturday (6) becomes 7.
    return d.dayOfWeek() % 7 + 1;
}

// Shared by datepart, datename and the year, month and day functions, so they agree on each part's
// number.
long long partValue(Part part, const DateTimeValue& v) {
    switch (part) {
        case Part::Year:
            return v.date.year();
        case Part::Quarter:
            return (v.date.month() - 1) / 3 + 1;
        case Part::Month:
            return v.date.month();
        case Part::DayOfYear:
            return v.date.dayOfYear();
        case Part::Day:
            return v.date.day();
        case Part::Week: {
            // Week 1 begins on 1 January whatever its weekday, and each Sunday starts the next. In
            // 2024 that day is a Monday, so offset is 1: 6 January gives (5 + 1) / 7 + 1 = 1 and
            // Sunday 7 January gives (6 + 1) / 7 + 1 = 2.
            const int offset = weekday(QDate(v.date.year(), 1, 1)) - 1;
            return (v.date.dayOfYear() - 1 + offset) / 7 + 1;
        }
        case Part::Weekday:
            return weekday(v.date);
        case Part::Hour:
            return v.hour();
        case Part::Minute:
            return v.minute();
        case Part::Second:
            return v.second();
        case Part::Millisecond:
            return v.millisecond();
        case Part::Microsecond:
            // Microseconds and nanoseconds are each the whole fraction of the second, not what is
            // left after the milliseconds: .123 s gives 123000 microseconds.
            return v.nanos % 1000000000LL / 1000;
        case Part::Nanosecond:
            // Cut to steps of 100 nanoseconds.
            return v.nanos % 1000000000LL / 100 * 100;
        case Part::IsoWeek:
            // Qt's ISO 8601 week, which begins on Monday and can belong to the neighbouring year:
            // 1 January 2021 is in week 53.
            return v.date.weekNumber();
    }
    return 0;
}

TsqlValue datepartFunction(int, sqlite3_value** argv) {
    const Part part = partOf(argv[0]);
    const TsqlValue d = readValue(argv[1]);
    if (d.isNull()) return TsqlValue::null();
    return TsqlValue::integer(partValue(part, requireDate(d)));
}

TsqlValue datenameFunction(int, sqlite3_value** argv) {
    const Part part = partOf(argv[0]);
    const TsqlValue d = readValue(argv[1]);
    if (d.isNull()) return TsqlValue::null();
    const DateTimeValue v = requireDate(d);
    if (part == Part::Month) return TsqlValue::text(monthName(v.date.month()).toStdString());
    // weekdayName gets Qt's day number (Monday 1), not the Sunday-based number that weekday()
    // returns for datepart.
    if (part == Part::Weekday) return TsqlValue::text(weekdayName(v.date.dayOfWeek()).toStdString());
    return TsqlValue::text(std::to_string(partValue(part, v)));
}

// The part is fixed at compile time, so each instance has the plain function signature that
// registration takes and needs no datepart argument.
template <Part part>
TsqlValue partFunction(int, sqlite3_value** argv) {
    const TsqlValue d = readValue(argv[0]);
    if (d.isNull()) return TsqlValue::null();
    return TsqlValue::integer(partValue(part, requireDate(d)));
}

TsqlValue eomonthFunction(int argc, sqlite3_value** argv) {
    const TsqlValue d = readValue(argv[0]);
    if (d.isNull()) return TsqlValue::null();
    DateTimeValue v = requireDate(d);
    if (argc > 1) {
        const TsqlValue n = readValue(argv[1]);
        if (n.isNull()) return TsqlValue::null();
        // The months are added before the last day is looked up, so the end is that of the target
        // month: 31 January 2024 plus 1 becomes 29 February.
        v.date = v.date.addMonths(static_cast<int>(n.kind == TsqlValue::Kind::Int ? n.i : n.d));
    }
    v.date = QDate(v.date.year(), v.date.month(), v.date.daysInMonth());
    // The time of day is dropped and the result is a date, whatever type came in.
    v.nanos = 0;
    return dateResult(v, subtype::kDate);
}

TsqlValue isdateFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (!v.isText()) return TsqlValue::integer(0);
    const std::optional<DateTimeValue> d = parseDateTime(v.s);
    // Text that does not parse gives 0 rather than an error. Years before 1753, where T-SQL's
    // datetime begins, also give 0, although dateadd accepts results from year 1.
    return TsqlValue::integer(d && d->date.year() >= 1753 && d->date.year() <= 9999 ? 1 : 0);
}

}  // namespace

void registerDateFunctions(sqlite3* db) {
    // The four clock functions are the ones that pass false here: they take no arguments and read
    // the clock, so two calls can differ.
    registerFunction(db, "getdate", 0, getdateFunction, false);
    registerFunction(db, "sysdatetime", 0, getdateFunction, false);
    registerFunction(db, "getutcdate", 0, getutcdateFunction, false);
    registerFunction(db, "sysutcdatetime", 0, getutcdateFunction, false);
    registerFunction(db, "dateadd", 3, dateaddFunction);
    registerFunction(db, "datediff", 3, datediffFunction);
    registerFunction(db, "datepart", 2, datepartFunction);
    registerFunction(db, "datename", 2, datenameFunction);
    registerFunction(db, "year", 1, partFunction<Part::Year>);
    registerFunction(db, "month", 1, partFunction<Part::Month>);
    registerFunction(db, "day", 1, partFunction<Part::Day>);
    registerFunction(db, "eomonth", 1, eomonthFunction);
    registerFunction(db, "eomonth", 2, eomonthFunction);
    registerFunction(db, "isdate", 1, isdateFunction);
}

}  // namespace plat::db::embedded
