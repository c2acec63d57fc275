#pragma once
// Reading a result set through ODBC: what its columns are, and one fetched row's cells as the
// client's values (bits as booleans, whole numbers as integers, other numbers as doubles,
// everything else as text read in pieces of any length).
#include <sql.h>
#include <sqlucode.h>

#include <QStringList>
#include <functional>
#include <vector>

#include "../Value.h"

namespace plat::db {

// `length` UTF-16 units of a driver's wide text.
inline QString fromWide(const SQLWCHAR* s, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}

// Reports a driver call's outcome: returns for success (with or without information) and for
// "no data", throws the engine's error otherwise.
using OdbcCheck = std::function<void(SQLRETURN)>;

// The columns of the result set `stmt` stands on, described once per result set.
struct OdbcColumns {
    QStringList names;
    std::vector<SQLSMALLINT> types;
    std::vector<SQLSMALLINT> scales;

    OdbcColumns(SQLHSTMT stmt, SQLSMALLINT count, const OdbcCheck& check);
};

// Replaces `row` by the cells of the row just fetched on `stmt`. With `binaryAsText`, bytes are
// read as SQL Server shows them (0x...); otherwise as the driver converts them to text.
void readOdbcRow(SQLHSTMT stmt, const OdbcColumns& columns, bool binaryAsText,
                 std::vector<Value>& row, const OdbcCheck& check);

}  // namespace plat::db
