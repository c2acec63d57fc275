/*
 * Gives T-SQL's numeric functions their result types and errors. The scalar functions read their
 * first argument through numberArg, let NULL through before any arithmetic, and return a TsqlValue
 * or throw a TsqlError. The average instead gathers its state row by row in memory that SQLite
 * keeps for each group, and reports its result or error through the SQLite context.
 * registerMathFunctions puts all of them on a connection.
 */
#include "MathFunctions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TsqlTypes.h"
#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

// Converts only text; NULL and numbers come back with their kind and subtype unchanged, so callers
// still have to test for NULL.
TsqlValue numberArg(sqlite3_value* arg) {
    TsqlValue v = readValue(arg);
    if (!v.isText()) return v;
    const std::optional<double> d = parseNumber(v.s, true);
    if (!d) throw TsqlError{QStringLiteral("Error converting data type varchar to float.")};
    return TsqlValue::real(*d);
}

[[noreturn]] void invalidFloat() {
    throw TsqlError{QStringLiteral("An invalid floating point operation occurred.")};
}

TsqlValue roundFunction(int argc, sqlite3_value** argv) {
    const TsqlValue v = numberArg(argv[0]);
    const TsqlValue places = readValue(argv[1]);
    if (v.isNull() || places.isNull()) return TsqlValue::null();
    const long long n = places.kind == TsqlValue::Kind::Int ? places.i
                                                            : static_cast<long long>(places.number());
    const bool truncate = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL &&
                          sqlite3_value_int(argv[2]) != 0;
    if (v.kind == TsqlValue::Kind::Int) {
        if (n >= 0) return v;
        // 10^19 does not fit a long long, so the factor below is built for at most 18 places.
        if (n < -18) return TsqlValue::integer(0);
        long long f = 1;
        for (long long k = 0; k < -n; ++k) f *= 10;
        long long r = v.i / f * f;
        // Halves go away from zero: 1250 to -2 places gives r = 1200 and a remainder of 50, and 50
        // * 2 >= 100 makes it 1300; -1250 becomes -1300.
        if (!truncate && std::llabs(v.i % f) * 2 >= f) r += v.i < 0 ? -f : f;
        return TsqlValue::integer(r);
    }
    const double f = std::pow(10.0, static_cast<double>(n));
    char buffer[64];
    // Going through 15 significant digits drops binary noise before rounding: 1.005 * 100 is
    // 100.49999999999999 as a double, which prints as 100.5 and so rounds to 101, giving 1.01
    // instead of 1.
    std::snprintf(buffer, sizeof buffer, "%.15g", v.d * f);
    const double scaled = std::strtod(buffer, nullptr);
    return TsqlValue::real((truncate ? std::trunc(scaled) : std::round(scaled)) / f, v.sub);
}

TsqlValue ceilingFunction(int, sqlite3_value** argv) {
    const TsqlValue v = numberArg(argv[0]);
    if (v.kind != TsqlValue::Kind::Real) return v;
    // A decimal result drops to scale 0, as no fraction is left; other reals keep their subtype.
    return TsqlValue::real(std::ceil(v.d), subtype::isDecimal(v.sub) ? subtype::kDecimal : v.sub);
}

TsqlValue powerFunction(int, sqlite3_value** argv) {
    const TsqlValue x = numberArg(argv[0]);
    const TsqlValue y = numberArg(argv[1]);
    if (x.isNull() || y.isNull()) return TsqlValue::null();
    const double r = std::pow(x.number(), y.number());
    if (std::isnan(r)) invalidFloat();
    if (x.kind == TsqlValue::Kind::Int) {
        // The limit lies just below 2^63, so the cast that follows stays in range; the negated
        // comparison also catches infinity.
        if (!(std::fabs(r) < 9.2e18))
            throw TsqlError{QStringLiteral("Arithmetic overflow error converting expression to "
                                           "data type int.")};
        // An integer base gives an integer even for a fractional power: 2 to the power -1 is 0.5
        // and becomes 0.
        return TsqlValue::integer(static_cast<long long>(std::trunc(r)));
    }
    return TsqlValue::real(r, x.sub);
}

TsqlValue logFunction(int argc, sqlite3_value** argv) {
    const TsqlValue x = numberArg(argv[0]);
    if (x.isNull()) return x;
    if (x.number() <= 0) invalidFloat();
    double r = std::log(x.number());
    if (argc > 1) {
        const TsqlValue b = numberArg(argv[1]);
        if (b.isNull()) return b;
        // Base 1 is refused because its logarithm is 0 and would be the divisor below.
        if (b.number() <= 0 || b.number() == 1) invalidFloat();
        r /= std::log(b.number());
    }
    return TsqlValue::real(r);
}

// AVG: integers only give an integer average (truncated), anything else a real one.
struct Average {
    // SQLite hands out this memory zeroed and no constructor runs, so every field must have zero
    // as its starting value.
    long long count = 0;
    long long intSum = 0;
    double sum = 0;
    bool real = false;
    bool overflowed = false;
};

void avgStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a) return;
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    ++a->count;
    if (type == SQLITE_INTEGER) {
        const long long v = sqlite3_value_int64(argv[0]);
        if (__builtin_add_overflow(a->intSum, v, &a->intSum)) a->overflowed = true;
        // The real sum is kept for integers too, since a later row may turn the average real: 1
        // and 2 give 3 / 2 = 1, but 1 and 2.0 give 1.5.
        a->sum += static_cast<double>(v);
    } else {
        a->real = true;
        a->sum += sqlite3_value_double(argv[0]);
    }
}

void avgFinal(sqlite3_context* ctx) {
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, 0));
    // With size 0 SQLite returns null when no step ran, as for an empty group; a count of 0 means
    // that only NULLs came.
    if (!a || a->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!a->real) {
        // An overflow of the integer sum matters only here; with a real value among the rows the
        // real sum is used.
        if (a->overflowed) {
            sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data "
                                      "type bigint.", -1);
            return;
        }
        sqlite3_result_int64(ctx, a->intSum / a->count);
        return;
    }
    sqlite3_result_double(ctx, a->sum / static_cast<double>(a->count));
}

}  // namespace

void registerMathFunctions(sqlite3* db) {
    // SQLite tells functions apart by name and argument count, so each optional argument needs a
    // registration of its own.
    registerFunction(db, "round", 2, roundFunction);
    registerFunction(db, "round", 3, roundFunction);
    registerFunction(db, "ceiling", 1, ceilingFunction);
    registerFunction(db, "power", 2, powerFunction);
    registerFunction(db, "log", 1, logFunction);
    registerFunction(db, "log", 2, logFunction);
    sqlite3_create_function_v2(db, "avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               avgStep, avgFinal, nullptr);
}

}  // namespace plat::db::embedded
