#pragma once
// T-SQL's data types as CAST, CONVERT and DECLARE name them, and the conversion of a value to
// one of them with SQL Server's results: integers truncate, decimals round to their scale, text
// is cut to its length, dates take the styles of CONVERT, and a value that cannot be converted
// raises SQL Server's error.
#include <optional>
#include <string>
#include <string_view>

#include "TsqlValue.h"

namespace plat::db::embedded {

struct TsqlType {
    enum class Base {
        BigInt,
        Int,
        SmallInt,
        TinyInt,
        Bit,
        Decimal,
        Money,
        Float,
        Char,
        VarChar,
        NChar,
        NVarChar,
        Date,
        DateTime,
        DateTime2,
        SmallDateTime,
        Time,
    };
    Base base = Base::Int;
    int length = -1;  // characters for text types; -1: not given, 0: max
    int precision = 18;
    int scale = 0;
    std::string name;  // lower case, as written without its arguments

    bool isText() const {
        return base == Base::Char || base == Base::VarChar || base == Base::NChar ||
               base == Base::NVarChar;
    }
    bool isInteger() const {
        return base == Base::BigInt || base == Base::Int || base == Base::SmallInt ||
               base == Base::TinyInt || base == Base::Bit;
    }
};

// Reads a type name such as "int", "varchar(10)", "nvarchar(max)" or "decimal(10, 2)";
// nothing for a type the engine does not convert to.
std::optional<TsqlType> parseType(std::string_view text);

enum class LengthDefault { Conversion, Declaration };  // 30 in CAST and CONVERT, 1 in DECLARE

// Converts `v` to `type`; `style` as CONVERT takes it (-1: none). Raises TsqlError with SQL
// Server's message where SQL Server raises one.
TsqlValue convertValue(const TsqlValue& v, const TsqlType& type, int style = -1,
                       LengthDefault lengths = LengthDefault::Conversion);

// Reads a whole number from text as T-SQL converts to an integer (blanks around it allowed).
std::optional<long long> parseInteger(std::string_view text);
// Reads a decimal number (no exponent) or, with `exponent`, a float.
std::optional<double> parseNumber(std::string_view text, bool exponent);

}  // namespace plat::db::embedded
