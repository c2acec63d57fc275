#pragma once
// A value as the engine's T-SQL functions see it: SQLite's storage class plus the T-SQL type a
// function gave it (a date and time, or a decimal with its scale), carried in SQLite's subtype
// from one function to the next. Values read from tables carry no subtype: a date stored in a
// column is text.
#include <sqlite3.h>

#include <QString>
#include <string>

namespace plat::db::embedded {

// Subtypes the engine's functions set on their results.
namespace subtype {
constexpr unsigned kNone = 0;
constexpr unsigned kDateTime = 1;  // text "yyyy-mm-dd hh:mi:ss[.fff]"
constexpr unsigned kDate = 2;      // text "yyyy-mm-dd"
constexpr unsigned kTime = 3;      // text "hh:mi:ss[.fffffff]"
constexpr unsigned kDecimal = 64;  // kDecimal + scale: a real holding a decimal(p, scale)
inline bool isDecimal(unsigned t) { return t >= kDecimal && t <= kDecimal + 38; }
inline bool isDateOrTime(unsigned t) { return t >= kDateTime && t <= kTime; }
}  // namespace subtype

struct TsqlValue {
    enum class Kind { Null, Int, Real, Text } kind = Kind::Null;
    long long i = 0;
    double d = 0;
    std::string s;  // UTF-8
    unsigned sub = subtype::kNone;

    static TsqlValue null() { return {}; }
    static TsqlValue integer(long long v) { return {Kind::Int, v, 0, {}, subtype::kNone}; }
    static TsqlValue real(double v, unsigned sub = subtype::kNone) {
        return {Kind::Real, 0, v, {}, sub};
    }
    static TsqlValue text(std::string v, unsigned sub = subtype::kNone) {
        return {Kind::Text, 0, 0, std::move(v), sub};
    }
    bool isNull() const { return kind == Kind::Null; }
    bool isNumber() const { return kind == Kind::Int || kind == Kind::Real; }
    bool isText() const { return kind == Kind::Text; }
    double number() const { return kind == Kind::Int ? static_cast<double>(i) : d; }
    QString qtext() const { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
};

// A value T-SQL cannot convert or compute: the function fails with SQL Server's message.
struct TsqlError {
    QString text;
};

// SQL Server's error number for the message of a failed T-SQL function (245 for a failed
// conversion, 8134 for a division by zero, ...), or 0 when the text is none of theirs.
long tsqlErrorNumber(const QString& text);

TsqlValue readValue(sqlite3_value* v);
void setResult(sqlite3_context* ctx, const TsqlValue& v);

// Registers `fn` as an SQL function whose body may throw TsqlError (the statement then fails
// with its text). Flags as for sqlite3_create_function_v2; -1 arguments: any number.
using TsqlFunction = TsqlValue (*)(int argc, sqlite3_value** argv);
void registerFunction(sqlite3* db, const char* name, int args, TsqlFunction fn,
                      bool deterministic = true);

// The text of a value as T-SQL converts it implicitly (a number as its digits, a real as
// SQL Server writes a float).
std::string textOf(const TsqlValue& v);

}  // namespace plat::db::embedded
