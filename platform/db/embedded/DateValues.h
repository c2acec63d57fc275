#pragma once
// Dates and times as T-SQL reads and writes them: the string forms a conversion accepts (ISO,
// unseparated, and the styles of CONVERT), the styles it writes, and the engine's own text for a
// date, time or datetime value.
#include <QDate>
#include <optional>
#include <string>
#include <string_view>

#include "TsqlValue.h"

namespace plat::db::embedded {

struct DateTimeValue {
    QDate date{1900, 1, 1};
    long long nanos = 0;  // since midnight
    int hour() const { return static_cast<int>(nanos / 3600000000000LL); }
    int minute() const { return static_cast<int>(nanos / 60000000000LL % 60); }
    int second() const { return static_cast<int>(nanos / 1000000000LL % 60); }
    int millisecond() const { return static_cast<int>(nanos / 1000000LL % 1000); }
};

// Reads a date and time from text, as T-SQL converts a string: ISO forms ("2024-01-31",
// "2024-01-31 13:45:00.123", "2024-01-31T13:45"), "20240131", a time alone, and m/d/y; with a
// style the day-first and other forms of that style. Nothing when the text is none of them.
std::optional<DateTimeValue> parseDateTime(std::string_view text, int style = -1);
// A value as a date: text as above, a number as days after 1900-01-01 (as datetime converts).
std::optional<DateTimeValue> dateOf(const TsqlValue& v);
// Like dateOf, or raises SQL Server's conversion error.
DateTimeValue requireDate(const TsqlValue& v);

// The engine's text for a value of the subtype: "yyyy-mm-dd hh:mi:ss.fff", "yyyy-mm-dd",
// "hh:mi:ss.fffffff".
TsqlValue dateResult(const DateTimeValue& v, unsigned sub);
// The text CONVERT writes for a date value of the subtype in `style` (0 and the listed styles);
// nothing for a style T-SQL does not have.
std::optional<std::string> formatDateStyle(const DateTimeValue& v, unsigned sub, int style);

// English month and weekday names (the default language's).
QString monthName(int month);
QString weekdayName(int dayOfWeek);  // Qt's numbering: 1 Monday ... 7 Sunday

}  // namespace plat::db::embedded
