/*
 * Carries values between SQLite and the engine's T-SQL functions. A call from SQL enters
 * callFunction, which takes the C++ function from the registration's user data, runs it and hands
 * its result back with its subtype, or turns a thrown TsqlError into the statement's error text.
 * The arguments arrive as raw SQLite values, which readValue unpacks. A failure leaves here as
 * text alone, so tsqlErrorNumber works out SQL Server's number from the wording of the message.
 */
#include "TsqlValue.h"

#include <cmath>
#include <cstdio>

#include "EngineErrors.h"

#ifndef SQLITE_RESULT_SUBTYPE
// Where SQLite's header lacks this flag, 0 adds nothing to the flags in registerFunction.
#define SQLITE_RESULT_SUBTYPE 0
#endif

namespace plat::db::embedded {

TsqlValue readValue(sqlite3_value* v) {
    TsqlValue out;
    out.sub = sqlite3_value_subtype(v);
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out.kind = TsqlValue::Kind::Int;
            out.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            out.kind = TsqlValue::Kind::Real;
            out.d = sqlite3_value_double(v);
            break;
        case SQLITE_NULL:
            // A null keeps no subtype, and setResult sets none for it either.
            out.sub = subtype::kNone;
            break;
        // Blobs take this path as well as text. The length comes from SQLite's byte count, so text
        // holding a zero byte is not cut there.
        default:
            out.kind = TsqlValue::Kind::Text;
            out.s.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         static_cast<size_t>(sqlite3_value_bytes(v)));
            break;
    }
    return out;
}

void setResult(sqlite3_context* ctx, const TsqlValue& v) {
    switch (v.kind) {
        case TsqlValue::Kind::Null:
            sqlite3_result_null(ctx);
            return;
        case TsqlValue::Kind::Int:
            sqlite3_result_int64(ctx, v.i);
            break;
        case TsqlValue::Kind::Real:
            sqlite3_result_double(ctx, v.d);
            break;
        case TsqlValue::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; `v` is often a temporary that
            // is gone when the caller returns.
            sqlite3_result_text64(ctx, v.s.data(), v.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
    }
    if (v.sub != subtype::kNone) sqlite3_result_subtype(ctx, v.sub);
}

namespace {

void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto fn = reinterpret_cast<TsqlFunction>(sqlite3_user_data(ctx));
    // A TsqlError has to end here, as it must not unwind through SQLite's C code.
    try {
        setResult(ctx, fn(argc, argv));
    } catch (const TsqlError& e) {
        const QByteArray text = e.text.toUtf8();
        sqlite3_result_error(ctx, text.constData(), static_cast<int>(text.size()));
    }
}

}  // namespace

void registerFunction(sqlite3* db, const char* name, int args, TsqlFunction fn,
                      bool deterministic) {
    // SQLITE_SUBTYPE lets the function read its arguments' subtypes, and SQLITE_RESULT_SUBTYPE
    // announces that it may set one. SQLITE_DETERMINISTIC lets SQLite reuse a result for equal
    // arguments, so a function that can answer differently must be registered without it.
    const int flags = SQLITE_UTF8 | SQLITE_SUBTYPE | SQLITE_RESULT_SUBTYPE |
                      (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, args, flags, reinterpret_cast<void*>(fn), callFunction,
                               nullptr, nullptr, nullptr);
}

long tsqlErrorNumber(const QString& text) {
    // The first matching prefix wins, so a longer prefix must stand before a shorter one it begins
    // with: with the first two swapped, a failed date conversion would give 245 instead of 241.
    static const std::pair<const char*, long> kNumbers[] = {
        {"Conversion failed when converting date", 241},
        {"Conversion failed", 245},
        {"Divide by zero", 8134},
        {"Arithmetic overflow", 8115},
        {"Error converting data type", 8114},
        {"Invalid length parameter", 537},
        {"Explicit conversion from data type", 529},
        {"An invalid floating point operation", 3623},
        {"The datediff function resulted in an overflow", 535},
        {"Operand data type", 8117},
        {"The data types", 402},
        {"Adding a value to a 'datetime' column", 517},
        {"The embedded engine does not support", kNotSupported},
    };
    for (const auto& [prefix, number] : kNumbers)
        if (text.startsWith(QLatin1String(prefix))) return number;
    if (text.endsWith(QLatin1String("is not a recognized datepart option."))) return 155;
    if (text.endsWith(QLatin1String("is not a defined system type."))) return 243;
    return 0;
}

std::string textOf(const TsqlValue& v) {
    switch (v.kind) {
        case TsqlValue::Kind::Null:
            return {};
        case TsqlValue::Kind::Int:
            return std::to_string(v.i);
        case TsqlValue::Kind::Text:
            return v.s;
        case TsqlValue::Kind::Real:
            break;
    }
    char buffer[64];
    // The scale is the distance from kDecimal: 12.5 with subtype 66 is written with two decimals,
    // "12.50".
    if (subtype::isDecimal(v.sub)) {
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(v.sub - subtype::kDecimal),
                      v.d);
        return buffer;
    }
    // A float becomes text with at most six significant digits, in exponent form where needed
    // ("1.23457e+006").
    if (v.d == 0) return "0";
    // Zero has returned already, as its logarithm is not finite. The limits below match those of
    // "%.6g", so the plain form is used from exponent -4 to 5.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v.d))));
    if (exponent >= 6 || exponent < -4) {
        std::snprintf(buffer, sizeof buffer, "%.5e", v.d);
        std::string s = buffer;
        // The C library's exponent is dropped and written again with at least three digits:
        // 1500000 prints as "1.50000e+06", its mantissa shrinks to "1.5", and the result is
        // "1.5e+006".
        const size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        std::snprintf(buffer, sizeof buffer, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return mantissa + buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.6g", v.d);
    return buffer;
}

}  // namespace plat::db::embedded
