/*
 * Builds its answers from constants and the SQLite library's version alone, so no connection is
 * needed. The attribute rows take their version text from the same function that callers use
 * directly, which keeps the two equal.
 */
#include "ServerInfo.h"

#include <sqlite3.h>

namespace plat::db::embedded {

QString versionText() {
    return QStringLiteral("Microsoft SQL Server (embedded, SQLite %1)")
        .arg(QString::fromUtf8(sqlite3_libversion()));
}

RowSet serverInfo(std::optional<long long> wanted) {
    struct Attribute {
        int id;
        const char* name;
        QString value;
    };
    const Attribute attributes[] = {
        {1, "DBMS_NAME", QStringLiteral("Microsoft SQL Server")},
        {2, "DBMS_VER", versionText()},
        {18, "COLLATION_SEQ", QStringLiteral("charset=utf8 sort_order=nocase")},
    };
    std::vector<std::vector<Value>> rows;
    // Without a number each attribute passes; 2 gives the DBMS_VER row alone, and an unlisted
    // number such as 3 gives the three column names with no rows.
    for (const auto& a : attributes)
        if (!wanted || *wanted == a.id)
            rows.push_back({Value(a.id), Value(QString::fromLatin1(a.name)), Value(a.value)});
    return RowSet(QStringList{QStringLiteral("attribute_id"), QStringLiteral("attribute_name"),
                              QStringLiteral("attribute_value")},
                  std::move(rows));
}

}  // namespace plat::db::embedded
