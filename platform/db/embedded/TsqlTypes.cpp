/*
 * Parses T-SQL type names and converts values between types with SQL Server's rounding, range
 * checks and messages. convertValue is the entry point: it passes nulls through, treats values
 * already marked as date or time separately, and hands the rest to one converter per family of
 * target types. Those converters rely on parseInteger and parseNumber for text and throw TsqlError
 * when a value does not fit. The subtype of a value matters throughout, since it is what tells a
 * date from plain text and a decimal from a float.
 */
#include "TsqlTypes.h"

#include <QString>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "DateValues.h"

namespace plat::db::embedded {
namespace {

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "varchar" for the messages: the type a value has in SQL Server's words.
QString sourceTypeName(const TsqlValue& v) {
    if (v.isText()) return QStringLiteral("varchar");
    if (v.kind == TsqlValue::Kind::Int) return QStringLiteral("int");
    return subtype::isDecimal(v.sub) ? QStringLiteral("numeric") : QStringLiteral("float");
}

// Messages use the type's name as it was written, except that `integer` is reported as `int`.
QString targetName(const TsqlType& t) {
    return QString::fromStdString(t.name == "integer" ? std::string("int") : t.name);
}

// The wording depends on the target type alone; whatever is not an integer, decimal, money or
// float gets the date message.
[[noreturn]] void conversionFailed(const TsqlValue& v, const TsqlType& t) {
    if (t.isInteger())
        throw TsqlError{QStringLiteral("Conversion failed when converting the varchar value '%1' "
                                       "to data type %2.")
                            .arg(v.qtext(), targetName(t))};
    if (t.base == TsqlType::Base::Decimal || t.base == TsqlType::Base::Money)
        throw TsqlError{QStringLiteral("Error converting data type varchar to %1.")
                            .arg(t.base == TsqlType::Base::Money ? QStringLiteral("money")
                                                                 : QStringLiteral("numeric"))};
    if (t.base == TsqlType::Base::Float)
        throw TsqlError{QStringLiteral("Error converting data type varchar to float.")};
    throw TsqlError{QStringLiteral(
        "Conversion failed when converting date and/or time from character string.")};
}

[[noreturn]] void overflow(const TsqlValue& v, const TsqlType& t) {
    throw TsqlError{QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                        .arg(v.isText() ? QStringLiteral("expression") : sourceTypeName(v),
                             targetName(t))};
}

// Rounds halves away from zero as they read in decimal. For 1.005 and 2 digits the product is
// 100.49999999999999 in binary; printed with 15 digits it becomes 100.5, which rounds to 101 and
// gives 1.01 instead of 1.00.
double roundAway(double x, int digits) {
    const double f = std::pow(10.0, digits);
    // Through 15 significant digits first, as SQL Server rounds the decimal it reads.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", x * f);
    const double scaled = std::strtod(buffer, nullptr);
    return std::round(scaled) / f;  // std::round: halves away from zero
}

TsqlValue toInteger(const TsqlValue& v, const TsqlType& t) {
    long long n = 0;
    if (v.kind == TsqlValue::Kind::Int) {
        n = v.i;
    } else if (v.kind == TsqlValue::Kind::Real) {
        // Must precede the truncation below, which would turn 0.3 into 0; as a bit, any nonzero
        // number is 1.
        if (t.base == TsqlType::Base::Bit) return TsqlValue::integer(v.d != 0 ? 1 : 0);
        if (!(std::fabs(v.d) < 9.3e18)) overflow(v, t);
        // The fraction is cut, not rounded: 2.9 gives 2 and -2.9 gives -2.
        n = static_cast<long long>(std::trunc(v.d));
    } else {
        // A bit also accepts the words true and false in any case; other text has to be a whole
        // number like for the remaining integer types.
        if (t.base == TsqlType::Base::Bit) {
            const std::string s = lower(trimmed(v.s));
            if (s == "true") return TsqlValue::integer(1);
            if (s == "false") return TsqlValue::integer(0);
        }
        const std::optional<long long> parsed = parseInteger(v.s);
        if (!parsed) conversionFailed(v, t);
        n = *parsed;
    }
    // The full 64-bit range stands for bigint; the narrower types replace both bounds below.
    long long lo = std::numeric_limits<long long>::min(), hi = std::numeric_limits<long long>::max();
    switch (t.base) {
        case TsqlType::Base::Int:
            lo = -2147483648LL;
            hi = 2147483647LL;
            break;
        case TsqlType::Base::SmallInt:
            lo = -32768;
            hi = 32767;
            break;
        case TsqlType::Base::TinyInt:
            lo = 0;
            hi = 255;
            break;
        case TsqlType::Base::Bit:
            // Returns before the range check, because every nonzero number becomes 1 and none can
            // overflow.
            return TsqlValue::integer(n != 0 ? 1 : 0);
        default:
            break;
    }
    if (n < lo || n > hi) overflow(v, t);
    return TsqlValue::integer(n);
}

TsqlValue toDecimal(const TsqlValue& v, const TsqlType& t) {
    double x = 0;
    if (v.isNumber()) {
        x = v.number();
    } else {
        // Exponents are not accepted for decimals and money, so '1e3' fails here although it
        // converts to float.
        const std::optional<double> parsed = parseNumber(v.s, false);
        if (!parsed) conversionFailed(v, t);
        x = *parsed;
    }
    const double rounded = roundAway(x, t.scale);
    // The check follows the rounding, since rounding can add a digit: 999.995 as decimal(5,2)
    // becomes 1000.00, which reaches the limit of 10^3 and overflows.
    if (t.base == TsqlType::Base::Decimal &&
        std::fabs(rounded) >= std::pow(10.0, t.precision - t.scale))
        throw TsqlError{QStringLiteral("Arithmetic overflow error converting %1 to data type "
                                       "numeric.")
                            .arg(v.isText() ? QStringLiteral("varchar") : sourceTypeName(v))};
    // The scale travels in the subtype: a decimal(5,2) value is marked kDecimal + 2.
    return TsqlValue::real(rounded, subtype::kDecimal + static_cast<unsigned>(t.scale));
}

TsqlValue toFloat(const TsqlValue& v, const TsqlType& t) {
    if (v.isNumber()) return TsqlValue::real(v.number());
    const std::optional<double> parsed = parseNumber(v.s, true);
    if (!parsed) conversionFailed(v, t);
    return TsqlValue::real(*parsed);
}

TsqlValue toText(const TsqlValue& v, const TsqlType& t, int style, LengthDefault lengths) {
    // A positive length is the limit and 0 means no limit, as for varchar(max). A negative one
    // falls back to 30 characters in a conversion and to 1 elsewhere.
    const int length =
        t.length > 0 ? t.length : t.length == 0 ? 0 : (lengths == LengthDefault::Conversion ? 30 : 1);
    std::string s;
    bool number = false;
    if (v.isText() && subtype::isDateOrTime(v.sub)) {
        const DateTimeValue d = requireDate(v);
        // A style left unspecified arrives as a negative number and is formatted as style 0.
        const std::optional<std::string> f = formatDateStyle(d, v.sub, style < 0 ? 0 : style);
        if (!f) throw TsqlError{QStringLiteral("%1 is not a valid style number when converting "
                                               "from datetime to a character string.")
                                    .arg(style)};
        s = *f;
    } else if (v.isText() && style > 0) {
        // A date kept as text (a date column) written in a date style, as its column would be.
        std::optional<DateTimeValue> d = parseDateTime(v.s);
        // Text that does not parse as a date, or a style the formatter does not know, leaves the
        // value as it was instead of failing. Up to 10 characters, as in '2024-03-05', count as a
        // date without time.
        std::optional<std::string> f;
        if (d) f = formatDateStyle(*d, v.s.size() <= 10 ? subtype::kDate : subtype::kDateTime, style);
        s = f ? *f : v.s;
    } else if (v.kind == TsqlValue::Kind::Real && !subtype::isDecimal(v.sub) &&
               (style == 1 || style == 2)) {
        char buffer[64];
        // Float styles use scientific notation with 8 or 16 significant digits: 1234.5 in style 1
        // gives 1.2345000e+03.
        std::snprintf(buffer, sizeof buffer, style == 1 ? "%.7e" : "%.15e", v.d);
        s = buffer;
        number = true;
    } else {
        s = textOf(v);
        number = v.isNumber();
    }
    // Lengths are measured on the QString, so a character that takes several UTF-8 bytes counts
    // once and is never cut in the middle of its bytes.
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    if (length > 0 && q.size() > length) {
        // Cutting digits off would show a different number, so numbers are not shortened: 12345 as
        // varchar(3) gives '*', and as nvarchar(3) it raises an error. Ordinary text is cut to the
        // length below.
        if (number) {
            if (t.base == TsqlType::Base::NChar || t.base == TsqlType::Base::NVarChar)
                throw TsqlError{QStringLiteral("Arithmetic overflow error converting expression "
                                               "to data type %1.")
                                    .arg(targetName(t))};
            return TsqlValue::text("*");  // a number too long for the text: SQL Server's star
        }
        return TsqlValue::text(q.left(length).toStdString());
    }
    // Only the fixed-length types are padded: 'ab' as char(5) gets three trailing blanks.
    if ((t.base == TsqlType::Base::Char || t.base == TsqlType::Base::NChar) && length > 0 &&
        q.size() < length)
        return TsqlValue::text((q + QString(length - q.size(), QLatin1Char(' '))).toStdString());
    return TsqlValue::text(std::move(s));
}

TsqlValue toDate(const TsqlValue& v, const TsqlType& t, int style) {
    std::optional<DateTimeValue> d;
    if (v.isText()) {
        d = parseDateTime(v.s, style);
    } else if (t.base == TsqlType::Base::DateTime || t.base == TsqlType::Base::SmallDateTime) {
        // Plain numbers convert only to datetime and smalldatetime; the other date types refuse
        // them with the message below.
        d = dateOf(v);
    } else {
        throw TsqlError{QStringLiteral("Explicit conversion from data type %1 to %2 is not "
                                       "allowed.")
                            .arg(sourceTypeName(v), targetName(t))};
    }
    if (!d) conversionFailed(v, t);
    switch (t.base) {
        case TsqlType::Base::Date:
            // Clears the time of day, so that dates parsed from text with a time compare equal to
            // plain ones.
            d->nanos = 0;
            return dateResult(*d, subtype::kDate);
        case TsqlType::Base::Time:
            return dateResult(*d, subtype::kTime);
        case TsqlType::Base::SmallDateTime:
            // Rounds to the nearest minute by adding 30 seconds and dividing down: 12:00:29
            // becomes 12:00 and 12:00:30 becomes 12:01.
            d->nanos = (d->nanos + 30000000000LL) / 60000000000LL * 60000000000LL;
            // Rounding can reach midnight: 23:59:30 becomes exactly 24 hours, which is carried
            // into the next day as 00:00.
            if (d->nanos >= 86400000000000LL) {
                d->nanos -= 86400000000000LL;
                d->date = d->date.addDays(1);
            }
            return dateResult(*d, subtype::kDateTime);
        default:
            return dateResult(*d, subtype::kDateTime);
    }
}

}  // namespace

std::optional<long long> parseInteger(std::string_view text) {
    const std::string s = trimmed(text);
    if (s.empty()) return 0;  // '' converts to 0
    size_t k = 0;
    if (s[0] == '+' || s[0] == '-') ++k;
    if (k == s.size()) return std::nullopt;
    // Every character is checked first because strtoll stops quietly at the first one it cannot
    // read and would take '12abc' as 12.
    for (size_t j = k; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    const long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return n;
}

// Checks the syntax by hand and leaves only the arithmetic to strtod, which would also accept
// words such as 'inf' and hexadecimal numbers. `exponent` separates float from decimal: it permits
// '1e3' and lets blank text count as 0.
std::optional<double> parseNumber(std::string_view text, bool exponent) {
    const std::string s = trimmed(text);
    if (s.empty()) return exponent ? std::optional<double>(0.0) : std::nullopt;
    size_t k = 0;
    if (s[0] == '+' || s[0] == '-') ++k;
    bool digits = false;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digits = true;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digits = true;
    }
    // One digit on either side of the point is enough: '.5' and '5.' pass, while '.' and '-' do
    // not.
    if (!digits) return std::nullopt;
    if (exponent && k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        bool e = false;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, e = true;
        if (!e) return std::nullopt;
    }
    // Whatever is left over makes the text invalid, including the 'e' of '1e3' when exponents are
    // not permitted.
    if (k != s.size()) return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
}

std::optional<TsqlType> parseType(std::string_view text) {
    std::string s = lower(trimmed(text));
    std::string args;
    // Splits the name from its arguments: 'decimal(5, 2)' leaves 'decimal' in s and '5, 2' in
    // args.
    if (const size_t open = s.find('('); open != std::string::npos) {
        const size_t close = s.rfind(')');
        if (close == std::string::npos || close < open) return std::nullopt;
        args = s.substr(open + 1, close - open - 1);
        s = trimmed(s.substr(0, open));
    }
    // "national character varying" and friends are not worth the words: the common names only.
    TsqlType t;
    t.name = s;
    using B = TsqlType::Base;
    static const std::pair<const char*, B> kNames[] = {
        {"bigint", B::BigInt},       {"int", B::Int},
        {"integer", B::Int},         {"smallint", B::SmallInt},
        {"tinyint", B::TinyInt},     {"bit", B::Bit},
        {"decimal", B::Decimal},     {"numeric", B::Decimal},
        {"dec", B::Decimal},         {"money", B::Money},
        {"smallmoney", B::Money},    {"float", B::Float},
        {"real", B::Float},          {"char", B::Char},
        {"character", B::Char},      {"varchar", B::VarChar},
        {"nchar", B::NChar},         {"nvarchar", B::NVarChar},
        {"text", B::VarChar},        {"ntext", B::NVarChar},
        {"date", B::Date},           {"datetime", B::DateTime},
        {"datetime2", B::DateTime2}, {"smalldatetime", B::SmallDateTime},
        {"time", B::Time},           {"sysname", B::NVarChar},
    };
    bool found = false;
    for (const auto& [name, base] : kNames)
        if (s == name) {
            t.base = base;
            found = true;
        }
    if (!found) return std::nullopt;
    // Length 0 marks text without a limit, the same value that `max` sets below.
    if (s == "text" || s == "ntext") t.length = 0;
    if (s == "sysname") t.length = 128;
    if (s == "money" || s == "smallmoney") t.scale = 4;
    if (!args.empty()) {
        const std::string a = trimmed(args);
        if (t.isText()) {
            if (a == "max") {
                t.length = 0;
            } else {
                const std::optional<long long> n = parseInteger(a);
                if (!n || *n < 1) return std::nullopt;
                t.length = static_cast<int>(*n);
            }
        } else if (t.base == B::Decimal) {
            const size_t comma = a.find(',');
            // Without a comma the whole argument is the precision and the scale is 0, so
            // decimal(5) equals decimal(5,0).
            const std::optional<long long> p = parseInteger(a.substr(0, comma));
            const std::optional<long long> sc =
                comma == std::string::npos ? std::optional<long long>(0)
                                           : parseInteger(a.substr(comma + 1));
            // The precision runs from 1 to 38 and the scale from 0 to the precision; toDecimal
            // relies on this when it takes precision minus scale as the number of whole digits.
            if (!p || !sc || *p < 1 || *p > 38 || *sc < 0 || *sc > *p) return std::nullopt;
            t.precision = static_cast<int>(*p);
            t.scale = static_cast<int>(*sc);
        }  // float(n), datetime2(n), time(n): the precision changes nothing here
    }
    return t;
}

// The order of the tests matters: a marked date or time is stored as text, so it has to be caught
// before the general branches would parse it as a number. Text targets pass over that block and
// are formatted in toText.
TsqlValue convertValue(const TsqlValue& v, const TsqlType& type, int style,
                       LengthDefault lengths) {
    if (v.isNull()) return v;
    // A date or time value goes to a number only as datetime does: days since 1900.
    if (v.isText() && subtype::isDateOrTime(v.sub) && !type.isText()) {
        // The value already has its own text form, so it is read back without the caller's style.
        if (type.base == TsqlType::Base::Date || type.base == TsqlType::Base::DateTime ||
            type.base == TsqlType::Base::DateTime2 || type.base == TsqlType::Base::SmallDateTime ||
            type.base == TsqlType::Base::Time)
            return toDate(v, type, -1);
        // Only a datetime can become a number, and not a decimal; a date or time value always
        // fails here.
        if (v.sub != subtype::kDateTime || type.base == TsqlType::Base::Decimal)
            throw TsqlError{QStringLiteral("Explicit conversion from data type %1 to %2 is not "
                                           "allowed.")
                                .arg(v.sub == subtype::kDate ? QStringLiteral("date")
                                                             : QStringLiteral("datetime"),
                                     targetName(type))};
        const DateTimeValue d = requireDate(v);
        // Whole days since 1900-01-01 plus the time as a fraction of a day: noon on 1900-01-02 is
        // 1.5.
        const double days = static_cast<double>(QDate(1900, 1, 1).daysTo(d.date)) +
                            static_cast<double>(d.nanos) / 86400e9;
        // Rounded first because toInteger would cut the fraction: 1.5 days give 2, not 1.
        if (type.isInteger()) return toInteger(TsqlValue::real(std::round(days)), type);
        return TsqlValue::real(days);
    }
    if (type.isInteger()) return toInteger(v, type);
    switch (type.base) {
        case TsqlType::Base::Decimal:
        case TsqlType::Base::Money:
            return toDecimal(v, type);
        case TsqlType::Base::Float:
            return toFloat(v, type);
        case TsqlType::Base::Char:
        case TsqlType::Base::VarChar:
        case TsqlType::Base::NChar:
        case TsqlType::Base::NVarChar:
            return toText(v, type, style, lengths);
        default:
            // The types not named above are the date and time ones, so the default covers exactly
            // those.
            return toDate(v, type, style);
    }
}

}  // namespace plat::db::embedded
