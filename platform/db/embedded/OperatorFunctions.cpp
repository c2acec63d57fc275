/*
 * Carries out the five arithmetic operators on two SQLite values, choosing the operation from the
 * kinds and subtypes found at run time. Each registered function enters apply, which settles the
 * cases in a fixed order: NULL, date and time arithmetic, two texts, then a text beside a number.
 * What remains goes to numbers, which works in 64-bit integers when both sides are integers and in
 * doubles otherwise, with resultScale supplying the decimal scale. Failures leave as a thrown
 * TsqlError.
 */
#include "OperatorFunctions.h"

#include <cmath>
#include <limits>

#include "DateValues.h"
#include "TsqlTypes.h"
#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

// A new operator needs a case in resultScale, numbers and symbol, and a registration at the end.
enum class Op { Add, Subtract, Multiply, Divide, Modulo };

// The text side of a mixed operation, converted to the number side's type.
TsqlValue numberFromText(const TsqlValue& text, const TsqlValue& number) {
    // The number side alone picks the type, whatever the text looks like: beside an integer, '1.5'
    // is converted as an int, not as a decimal.
    TsqlType t;
    if (number.kind == TsqlValue::Kind::Int) {
        t.base = TsqlType::Base::Int;
        t.name = "int";
        // A bigint side takes a text that does not fit an int.
        if (number.i > 2147483647LL || number.i < -2147483648LL) {
            t.base = TsqlType::Base::BigInt;
            t.name = "bigint";
        }
    } else if (subtype::isDecimal(number.sub)) {
        t.base = TsqlType::Base::Decimal;
        t.name = "numeric";
        t.precision = 38;
        t.scale = 10;
        TsqlValue v = convertValue(text, t);
        v.sub = subtype::kNone;  // its own scale is the text's
        return v;
    } else {
        t.base = TsqlType::Base::Float;
        t.name = "float";
    }
    return convertValue(text, t);
}

[[noreturn]] void overflow() {
    throw TsqlError{QStringLiteral("Arithmetic overflow error converting expression to data type "
                                   "bigint.")};
}

// A decimal's subtype is kDecimal plus its scale, so subtracting kDecimal gives the digits after
// the point; an integer side counts as scale 0. Scales 2 and 3 give 3 for a sum and 5 for a
// product, and a division with 2 on the left gives 8.
unsigned resultScale(const TsqlValue& a, const TsqlValue& b, Op op) {
    const bool da = subtype::isDecimal(a.sub), db = subtype::isDecimal(b.sub);
    if (!da && !db) return subtype::kNone;
    if ((a.kind == TsqlValue::Kind::Real && !da) || (b.kind == TsqlValue::Kind::Real && !db))
        return subtype::kNone;  // float wins
    const unsigned sa = da ? a.sub - subtype::kDecimal : 0, sb = db ? b.sub - subtype::kDecimal : 0;
    switch (op) {
        case Op::Add:
        case Op::Subtract:
        case Op::Modulo:
            return subtype::kDecimal + std::max(sa, sb);
        case Op::Multiply:
            return subtype::kDecimal + std::min(38u, sa + sb);
        case Op::Divide:
            // The divisor's scale plays no part, and a quotient has at least 6 places even when an
            // integer is divided by a decimal.
            return subtype::kDecimal + std::max(6u, std::min(38u, sa + 6));
    }
    return subtype::kNone;
}

TsqlValue numbers(const TsqlValue& a, const TsqlValue& b, Op op) {
    if (a.kind == TsqlValue::Kind::Int && b.kind == TsqlValue::Kind::Int) {
        long long r = 0;
        switch (op) {
            case Op::Add:
                if (__builtin_add_overflow(a.i, b.i, &r)) overflow();
                return TsqlValue::integer(r);
            case Op::Subtract:
                if (__builtin_sub_overflow(a.i, b.i, &r)) overflow();
                return TsqlValue::integer(r);
            case Op::Multiply:
                if (__builtin_mul_overflow(a.i, b.i, &r)) overflow();
                return TsqlValue::integer(r);
            case Op::Divide:
            case Op::Modulo:
                if (b.i == 0) throw TsqlError{QStringLiteral("Divide by zero error encountered.")};
                // The smallest long long divided by -1 has no long long result, and C++ leaves
                // both / and % undefined for that pair, so it is caught before either runs.
                if (b.i == -1 && a.i == std::numeric_limits<long long>::min()) overflow();
                // C++ truncates toward zero and the remainder takes the sign of the left side: -7
                // / 2 is -3 and -7 % 2 is -1. std::fmod below follows the same sign rule.
                return TsqlValue::integer(op == Op::Divide ? a.i / b.i : a.i % b.i);
        }
    }
    const double x = a.number(), y = b.number();
    const unsigned scale = resultScale(a, b, op);
    switch (op) {
        case Op::Add:
            return TsqlValue::real(x + y, scale);
        case Op::Subtract:
            return TsqlValue::real(x - y, scale);
        case Op::Multiply:
            return TsqlValue::real(x * y, scale);
        case Op::Divide:
            if (y == 0) throw TsqlError{QStringLiteral("Divide by zero error encountered.")};
            return TsqlValue::real(x / y, scale);
        case Op::Modulo:
            if (y == 0) throw TsqlError{QStringLiteral("Divide by zero error encountered.")};
            return TsqlValue::real(std::fmod(x, y), scale);
    }
    return TsqlValue::null();
}

const char* symbol(Op op) {
    switch (op) {
        case Op::Add:
            return "add";
        case Op::Subtract:
            return "subtract";
        case Op::Multiply:
            return "multiply";
        case Op::Divide:
            return "divide";
        case Op::Modulo:
            return "modulo";
    }
    return "";
}

TsqlValue apply(Op op, sqlite3_value** argv) {
    TsqlValue a = readValue(argv[0]);
    TsqlValue b = readValue(argv[1]);
    if (a.isNull() || b.isNull()) return TsqlValue::null();
    // A date and time plus or minus a number of days.
    if ((op == Op::Add || op == Op::Subtract) && a.isText() && a.sub == subtype::kDateTime &&
        (b.isNumber() || (b.isText() && b.sub == subtype::kNone && op == Op::Add &&
                          parseNumber(b.s, true)))) {
        // The condition above has already parsed the text successfully, so the optional holds a
        // value here.
        const double days = b.isNumber() ? b.number() : *parseNumber(b.s, true);
        DateTimeValue d = requireDate(a);
        // Works in whole milliseconds from the start of the day: 18:00 plus 0.5 is 64800000 +
        // 43200000 = 108000000, which splits into one day and 21600000 ms, or 06:00 the next day.
        const long long total = static_cast<long long>(std::llround(
            (static_cast<double>(d.nanos) / 1e6 + (op == Op::Add ? days : -days) * 86400000.0)));
        long long dayShift = total / 86400000LL;
        long long ms = total % 86400000LL;
        // Division truncates toward zero, so going back past midnight leaves a negative rest:
        // 06:00 minus 0.5 gives 0 days and -21600000 ms, which becomes 18:00 on the day before.
        if (ms < 0) {
            ms += 86400000LL;
            --dayShift;
        }
        d.date = d.date.addDays(dayShift);
        d.nanos = ms * 1000000LL;
        return dateResult(d, subtype::kDateTime);
    }
    // Only addition can be swapped. The second call has the date and time on the left and a number
    // on the right, so it ends in the branch above and does not recurse again.
    if (op == Op::Add && b.isText() && b.sub == subtype::kDateTime && a.isNumber()) {
        sqlite3_value* swapped[] = {argv[1], argv[0]};
        return apply(op, swapped);
    }
    // Must come before the text cases: dates and times are texts with a subtype, and would
    // otherwise be joined or parsed as numbers.
    if (subtype::isDateOrTime(a.sub) || subtype::isDateOrTime(b.sub))
        throw TsqlError{QStringLiteral("The data types of the operands are incompatible in the "
                                       "%1 operator.")
                            .arg(QString::fromLatin1(symbol(op)))};
    if (a.isText() && b.isText()) {
        if (op == Op::Modulo)
            throw TsqlError{QStringLiteral("The data types varchar and varchar are incompatible in "
                                           "the modulo operator.")};
        if (op != Op::Add)
            throw TsqlError{QStringLiteral("Operand data type varchar is invalid for %1 operator.")
                                .arg(QString::fromLatin1(symbol(op)))};
        a.s += b.s;
        a.sub = subtype::kNone;
        return a;
    }
    // At most one side is still text here, so each conversion sees a real number on the other
    // side.
    if (a.isText()) a = numberFromText(a, b);
    if (b.isText()) b = numberFromText(b, a);
    return numbers(a, b, op);
}

// The operator is a template argument because the registered callback receives only the argument
// count and values, with nothing to tell it which operator was called.
template <Op op>
TsqlValue operatorFunction(int, sqlite3_value** argv) {
    return apply(op, argv);
}

}  // namespace

void registerOperatorFunctions(sqlite3* db) {
    registerFunction(db, kAddFunction, 2, operatorFunction<Op::Add>);
    registerFunction(db, kSubtractFunction, 2, operatorFunction<Op::Subtract>);
    registerFunction(db, kMultiplyFunction, 2, operatorFunction<Op::Multiply>);
    registerFunction(db, kDivideFunction, 2, operatorFunction<Op::Divide>);
    registerFunction(db, kModuloFunction, 2, operatorFunction<Op::Modulo>);
}

}  // namespace plat::db::embedded
