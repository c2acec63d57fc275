#include "OdbcCells.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <QByteArray>
#include <algorithm>
#include <iterator>
#include <string>

#include "ResultSink.h"

namespace plat::db {
namespace {

// Reads a value of any length in pieces while the driver reports truncation, appending to
// `out`; false for NULL. `terminator` is the room the driver keeps for a closing zero in each
// piece (one unit for text, none for bytes).
template <typename Unit>
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, size_t terminator,
                std::basic_string<Unit>& out, const OdbcCheck& check) {
    Unit buffer[8192 / sizeof(Unit)];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) return true;
        check(rc);
        if (indicator == SQL_NULL_DATA) return false;
        const size_t capacity = std::size(buffer) - terminator;
        size_t got = capacity;
        if (rc == SQL_SUCCESS && indicator != SQL_NO_TOTAL)
            got = std::min(capacity, static_cast<size_t>(indicator) / sizeof(Unit));
        out.append(buffer, got);
        if (rc == SQL_SUCCESS) return true;
    }
}

// A fixed-size cell read in one call; NULL as the client's null.
template <typename T>
Value fixedCell(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, const OdbcCheck& check) {
    T v{};
    SQLLEN indicator = 0;
    check(SQLGetData(stmt, column, cType, &v, sizeof v, &indicator));
    return indicator == SQL_NULL_DATA ? Value::null() : Value(v);
}

bool isBinary(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

}  // namespace

OdbcColumns::OdbcColumns(SQLHSTMT stmt, SQLSMALLINT count, const OdbcCheck& check)
    : types(static_cast<size_t>(count)), scales(static_cast<size_t>(count)) {
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, c, name, 512, &nameLength, &types[c - 1], &size,
                              &scales[c - 1], &nullable));
        names << fromWide(name, std::min<qsizetype>(nameLength, 511));
    }
}

void readOdbcRow(SQLHSTMT stmt, const OdbcColumns& columns, bool binaryAsText,
                 std::vector<Value>& row, const OdbcCheck& check) {
    row.clear();
    row.reserve(columns.types.size());
    for (SQLSMALLINT c = 1; c <= static_cast<SQLSMALLINT>(columns.types.size()); ++c) {
        const SQLSMALLINT type = columns.types[c - 1];
        switch (type) {
            case SQL_BIT: {
                unsigned char b = 0;
                SQLLEN indicator = 0;
                check(SQLGetData(stmt, c, SQL_C_BIT, &b, sizeof b, &indicator));
                row.push_back(indicator == SQL_NULL_DATA ? Value::null() : Value(b != 0));
                continue;
            }
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
                row.push_back(fixedCell<long long>(stmt, c, SQL_C_SBIGINT, check));
                continue;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                if (columns.scales[c - 1] == 0) {
                    row.push_back(fixedCell<long long>(stmt, c, SQL_C_SBIGINT, check));
                    continue;
                }
                [[fallthrough]];
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
                row.push_back(fixedCell<double>(stmt, c, SQL_C_DOUBLE, check));
                continue;
            default:
                break;
        }
        if (binaryAsText && isBinary(type)) {
            // Bytes of any length, shown as SQL Server shows them.
            std::string bytes;
            const bool present = readPieces(stmt, c, SQL_C_BINARY, 0, bytes, check);
            row.push_back(present ? Value(binaryText(bytes.data(),
                                                     static_cast<qsizetype>(bytes.size())))
                                  : Value());
            continue;
        }
        // Text of any length: the collected UTF-16 is converted once, so that no character is
        // split between pieces.
        std::u16string text;
        const bool present = readPieces(stmt, c, SQL_C_WCHAR, 1, text, check);
        row.push_back(present ? Value(QString::fromStdU16String(text)) : Value());
    }
}

}  // namespace plat::db
