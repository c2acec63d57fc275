// The table of value conversions database fields and late-bound calls rely on.
#include <gtest/gtest.h>

#include <optional>

#include "platform/RuntimeError.h"
#include "platform/Value.h"

using plat::RuntimeError;
using plat::Value;

namespace {

// The error number a conversion raises, or nothing when it succeeds.
template <class F>
std::optional<long> errorOf(F&& f) {
    // Catches RuntimeError alone; an exception of another type passes through and fails the test.
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return std::nullopt;
}

// These are the numbers carried by RuntimeError's overflow, typeMismatch and invalidUseOfNull.
constexpr long kOverflow = 6, kMismatch = 13, kNull = 94;

// Rounding comes first and the range check after it. 32767.5 becomes 32768, which fits 32 bits but
// overflows 16, while -32768.5 goes to the even neighbour -32768 and fits both. True converts to
// -1, yet the text "TRUE" is no number and raises a mismatch. Blanks around a number are ignored,
// but empty text is a mismatch and Null has an error of its own.
TEST(ValueConversions, WholeNumbers) {
    struct Case {
        Value v;
        // An error field is read only when its result is nullopt, so the 0 beside a result is just
        // filler.
        std::optional<int> int16;  // nullopt: raises error16
        long error16;
        std::optional<long> int32;
        long error32;
    } cases[] = {
        {Value(2.5), 2, 0, 2, 0},  // halves to even
        {Value(3.5), 4, 0, 4, 0},
        {Value(-2.5), -2, 0, -2, 0},
        {Value(QStringLiteral("0.5")), 0, 0, 0, 0},
        {Value(QStringLiteral(" 12 ")), 12, 0, 12, 0},
        {Value(QStringLiteral("-1")), -1, 0, -1, 0},
        {Value(32767), 32767, 0, 32767, 0},
        {Value(32767.5), std::nullopt, kOverflow, 32768, 0},  // rounds up past the range
        {Value(-32768.5), -32768, 0, -32768, 0},
        {Value(32768), std::nullopt, kOverflow, 32768, 0},
        {Value(2147483648LL), std::nullopt, kOverflow, std::nullopt, kOverflow},
        {Value(true), -1, 0, -1, 0},
        {Value(false), 0, 0, 0, 0},
        {Value(), std::nullopt, kNull, std::nullopt, kNull},
        {Value(QStringLiteral("abc")), std::nullopt, kMismatch, std::nullopt, kMismatch},
        {Value(QStringLiteral("")), std::nullopt, kMismatch, std::nullopt, kMismatch},
        {Value(QStringLiteral("TRUE")), std::nullopt, kMismatch, std::nullopt, kMismatch},
        // Plain digits are read directly; anything else as any number text is.
        {Value(QStringLiteral("007")), 7, 0, 7, 0},
        {Value(QStringLiteral("32768")), std::nullopt, kOverflow, 32768, 0},
        {Value(QStringLiteral("-2147483649")), std::nullopt, kOverflow, std::nullopt, kOverflow},
        {Value(QStringLiteral("-")), std::nullopt, kMismatch, std::nullopt, kMismatch},
        {Value(QStringLiteral("12a")), std::nullopt, kMismatch, std::nullopt, kMismatch},
        {Value(QStringLiteral("1e3")), 1000, 0, 1000, 0},
    };
    for (const auto& c : cases) {
        // The label uses textOrEmpty because toText raises on Null, which would end the test at
        // the Null row.
        SCOPED_TRACE(c.v.textOrEmpty().toStdString());
        if (c.int16)
            EXPECT_EQ(c.v.toInt16(), *c.int16);
        else
            EXPECT_EQ(errorOf([&] { c.v.toInt16(); }), c.error16);
        // The two widths are checked separately, since a value such as 32768 fails one and passes
        // the other.
        if (c.int32)
            EXPECT_EQ(c.v.toInt32(), *c.int32);
        else
            EXPECT_EQ(errorOf([&] { c.v.toInt32(); }), c.error32);
    }
}

// Unlike the whole-number conversions, this one accepts the words true and false in different
// letter cases. Other text is read as a number, and a number other than zero is true: "2.5" and
// "-1" give true, "0" gives false.
TEST(ValueConversions, Booleans) {
    struct Case {
        Value v;
        std::optional<bool> result;
        long error;
    } cases[] = {
        {Value(QStringLiteral("TRUE")), true, 0},
        {Value(QStringLiteral("True")), true, 0},
        {Value(QStringLiteral("false")), false, 0},
        {Value(QStringLiteral("0")), false, 0},
        {Value(QStringLiteral("-1")), true, 0},
        {Value(QStringLiteral("2.5")), true, 0},
        {Value(0), false, 0},
        {Value(7), true, 0},
        {Value(0.0), false, 0},
        {Value(true), true, 0},
        {Value(QStringLiteral("abc")), std::nullopt, kMismatch},
        {Value(), std::nullopt, kNull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.textOrEmpty().toStdString());
        // This asks whether a result is expected, not whether it is true, so rows that expect
        // false are compared as well.
        if (c.result)
            EXPECT_EQ(c.v.toBool(), *c.result);
        else
            EXPECT_EQ(errorOf([&] { c.v.toBool(); }), c.error);
    }
}

// Booleans turn into the words True and False here, not into the -1 and 0 of the numeric
// conversions. Doubles keep their short form, so 0.1 does not grow extra digits.
TEST(ValueConversions, Text) {
    EXPECT_EQ(Value(true).toText(), QStringLiteral("True"));
    EXPECT_EQ(Value(false).toText(), QStringLiteral("False"));
    EXPECT_EQ(Value(42).toText(), QStringLiteral("42"));
    EXPECT_EQ(Value(-7LL).toText(), QStringLiteral("-7"));
    EXPECT_EQ(Value(2.5).toText(), QStringLiteral("2.5"));
    EXPECT_EQ(Value(0.1).toText(), QStringLiteral("0.1"));
    EXPECT_EQ(Value(QStringLiteral("Grüße 😀")).toText(), QStringLiteral("Grüße 😀"));
    // Null separates the two text conversions: toText raises, textOrEmpty gives an empty string.
    EXPECT_EQ(errorOf([] { Value().toText(); }), kNull);
    EXPECT_EQ(Value().textOrEmpty(), QString());
    // The number is too large for a double, but as text it counts as unreadable and raises a
    // mismatch, not an overflow.
    EXPECT_EQ(errorOf([] { Value(QStringLiteral("1e999")).toDouble(); }), kMismatch);
    // Asking whether the text is empty agrees with making it.
    for (const Value& v : {Value(), Value(QString()), Value(QStringLiteral("a")), Value(0),
                           Value(0.0), Value(false)})
        EXPECT_EQ(v.textOrEmptyIsEmpty(), v.textOrEmpty().isEmpty()) << v.textOrEmpty().toStdString();
}

}  // namespace
