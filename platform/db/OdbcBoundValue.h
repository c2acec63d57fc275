#pragma once
// How the ODBC engine hands a record value to a prepared statement: plain ASCII as varchar,
// anything else as nvarchar, declared in length steps so that the server keeps one plan for
// values of similar length. Internal to the ODBC engine.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QString>
#include <algorithm>
#include <string>

namespace plat::db {

// A parameter's value as bound: its bytes, their length and how it is declared.
struct BoundValue {
    // The value's bytes are owned here; data() stays valid while the object lives unmoved.
    std::string narrow;     // plain ASCII, as varchar
    std::u16string wide;    // anything else, as nvarchar
    SQLLEN length = 0;      // in bytes
    SQLULEN columnSize = 0;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;

    explicit BoundValue(const QString& value) {
        bool ascii = true;
        for (QChar c : value) ascii = ascii && c.unicode() < 0x80;
        const auto characters = static_cast<SQLULEN>(value.size());
        // Declared lengths in steps, so that the server makes one plan for values of similar
        // length; past the longest declared type, the long one.
        SQLULEN size = 16;
        while (size < characters) size *= 2;
        const SQLULEN longest = ascii ? 8000 : 4000;
        if (ascii) {
            narrow = value.toLatin1().toStdString();
            length = static_cast<SQLLEN>(narrow.size());
            sqlType = characters > longest ? SQL_LONGVARCHAR : SQL_VARCHAR;
        } else {
            wide = value.toStdU16String();
            length = static_cast<SQLLEN>(wide.size() * sizeof(char16_t));
            cType = SQL_C_WCHAR;
            sqlType = characters > longest ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        }
        columnSize = characters > longest ? characters : std::min(size, longest);
    }
    SQLPOINTER data() {
        return cType == SQL_C_CHAR ? static_cast<SQLPOINTER>(narrow.data())
                                   : static_cast<SQLPOINTER>(wide.data());
    }
};

}  // namespace plat::db
