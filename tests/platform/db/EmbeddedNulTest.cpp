// The embedded engine and NUL characters in SQL text: inside a literal they are text, elsewhere
// a blank, also at the end of a script.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

QString withNul(const char* text, size_t size) {
    return QString::fromUtf8(text, static_cast<qsizetype>(size));
}

TEST(EmbeddedNul, NulInsideALiteralIsTextAndElsewhereABlank) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->execute(QStringLiteral("create table Name (ID text)"));
    // A trailing NUL once made the engine ask SQLite for the next statement for ever.
    EXPECT_EQ(scalar(*c, withNul("select 1;\0", 10)), "1");
    EXPECT_EQ(scalar(*c, withNul("select 2 \0", 10)), "2");
    EXPECT_EQ(scalar(*c, withNul("select /* \0 */ 3", 16)), "3");

    c->execute(withNul("insert into Name values ('a\0b'), (N'c\0')", 40));
    RowSet rs = c->execute(QStringLiteral("select ID from Name order by ID"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toText(), withNul("a\0b", 3));
    // A record ID with a NUL finds its row like any other.
    EXPECT_EQ(scalar(*c, withNul("select count(*) from Name where ID = 'a\0b'", 42)), "1");
}

TEST(EmbeddedNul, KivSqlRunsAScriptEndingInNul) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("nul.sql"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("select 1 as one;\0", 17));
    file.close();
    dbtest::TempDatabase db;
    const auto r =
        dbtest::runKivSql({QStringLiteral("-S"), db.path(), QStringLiteral("-i"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("one\n1"))) << r.out.toStdString();
}

}  // namespace
