/*
 * Answers the T-SQL conversion calls by reading SQLite's arguments into TsqlValue and handing them
 * to convertValue with a type parsed from its name. The cast forms take the value first and the
 * type second, the convert forms the reverse with an optional style. Failures travel as TsqlError,
 * which the try forms turn into NULL. The numeric test makes no conversion and raises nothing
 * itself.
 */
#include "ConversionFunctions.h"

#include "TsqlTypes.h"
#include "TsqlValue.h"

namespace plat::db::embedded {
namespace {

TsqlType typeArgument(sqlite3_value* v) {
    const TsqlValue name = readValue(v);
    const std::optional<TsqlType> t = parseType(name.s);
    if (!t)
        throw TsqlError{QStringLiteral("Type %1 is not a defined system type.").arg(name.qtext())};
    return *t;
}

// Gives -1 for "no style", both when the call has too few arguments and when the style is NULL, so
// the two- and three-argument forms share one function.
int styleArgument(int argc, sqlite3_value** argv, int index) {
    if (argc <= index || sqlite3_value_type(argv[index]) == SQLITE_NULL) return -1;
    return sqlite3_value_int(argv[index]);
}

TsqlValue castFunction(int, sqlite3_value** argv) {
    return convertValue(readValue(argv[0]), typeArgument(argv[1]));
}

TsqlValue tryCastFunction(int, sqlite3_value** argv) {
    // The type is resolved outside the try: a type name that is not known still raises, and only a
    // failed conversion of the value gives NULL.
    const TsqlType t = typeArgument(argv[1]);
    try {
        return convertValue(readValue(argv[0]), t);
    } catch (const TsqlError&) {
        return TsqlValue::null();
    }
}

TsqlValue convertFunction(int argc, sqlite3_value** argv) {
    return convertValue(readValue(argv[1]), typeArgument(argv[0]), styleArgument(argc, argv, 2));
}

TsqlValue tryConvertFunction(int argc, sqlite3_value** argv) {
    const TsqlType t = typeArgument(argv[0]);
    try {
        return convertValue(readValue(argv[1]), t, styleArgument(argc, argv, 2));
    } catch (const TsqlError&) {
        return TsqlValue::null();
    }
}

// 1 when the value converts to one of the numeric types (money takes a currency sign and
// thousands separators), else 0.
TsqlValue isnumericFunction(int, sqlite3_value** argv) {
    const TsqlValue v = readValue(argv[0]);
    if (v.isNull()) return TsqlValue::integer(0);
    if (v.isNumber()) return TsqlValue::integer(1);
    if (subtype::isDateOrTime(v.sub)) return TsqlValue::integer(0);
    QString s = v.qtext().trimmed();
    if (s.isEmpty()) return TsqlValue::integer(0);
    // One leading currency sign is dropped and the rest trimmed again, so "$ 12" is tested as
    // "12".
    if (s.startsWith(QLatin1Char('$')) || s.startsWith(QChar(0x00A3)) ||
        s.startsWith(QChar(0x20AC)) || s.startsWith(QChar(0x00A5)))
        s = s.mid(1).trimmed();
    if (parseNumber(s.toStdString(), true)) return TsqlValue::integer(1);
    // Money's forms: a sign, digits with thousands separators and one decimal point.
    int points = 0;
    bool digit = false;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c.isDigit())
            digit = true;
        else if (c == QLatin1Char('.'))
            ++points;
        else if (c == QLatin1Char(',') && points == 0)
            continue;
        else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && k == 0)
            continue;
        else
            return TsqlValue::integer(0);
    }
    // "1,234.50" passes; "1.2,3" fails above, as a comma may not follow the point. A lone sign,
    // point or comma passes through the size test without any digit.
    return TsqlValue::integer(points <= 1 && (digit || s.size() == 1) ? 1 : 0);
}

}  // namespace

void registerConversionFunctions(sqlite3* db) {
    registerFunction(db, kCastFunction, 2, castFunction);
    registerFunction(db, kTryCastFunction, 2, tryCastFunction);
    registerFunction(db, kConvertFunction, 2, convertFunction);
    registerFunction(db, kConvertFunction, 3, convertFunction);
    registerFunction(db, kTryConvertFunction, 2, tryConvertFunction);
    registerFunction(db, kTryConvertFunction, 3, tryConvertFunction);
    registerFunction(db, "isnumeric", 1, isnumericFunction);
}

}  // namespace plat::db::embedded
