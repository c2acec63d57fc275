// Filling literals into administrators' SQL: each value stays inside its literal whatever the
// text around the placeholder.
#include <gtest/gtest.h>

#include "platform/LiteralFilling.h"
#include "support/EmbeddedDatabase.h"

namespace {

QString fillId(const QString& text, const QString& id) {
    const QString literal = plat::LiteralFilling::literal(id);
    return plat::LiteralFilling::fill(text, {{u"{id}", &literal}});
}

TEST(LiteralFilling, FitsTheLiteralToWhereThePlaceholderStands) {
    struct Case {
        const char* text;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"where ID = {id}", "O'B", "where ID = 'O''B'"},
        {"where ID = '{ID}x'", "O'B", "where ID = '''O''''B''x'"},
        {"select \"{id}\"", "a\"b", "select \"'a\"\"b'\""},
        {"select [{id}]", "a]b", "select ['a]]b']"},
        {"select `{id}`", "a`b", "select `'a``b'`"},
        {"/* {id} */", "x */ drop /*", "/* 'x * / drop / *' */"},
        {"-- {id}\nselect 1", "x\nDROP\r\n", "-- 'x DROP  '\nselect 1"},
        // Each reader's own end of a comment counts: the server ends "--" at a carriage return.
        {"-- a\r{id}", "x", "-- a\r'x'"},
        // Nested comments: the server is still inside the comment, the engine in code.
        {"/* /* */ {id} */", "x*/y", "/* /* */ 'x* /y' */"},
        // The engine is inside a string, the server in code: only an empty literal fits both.
        {"/* /* */ ' */ {id}", "x", "/* /* */ ' */ ''"},
        {"{id}{id}", "", "''''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillId(QString::fromUtf8(c.text), QString::fromUtf8(c.id)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// The filled text, run by the embedded engine, never runs any part of the record ID.
TEST(LiteralFilling, RecordIdNeverRunsOnTheEngine) {
    const test::EmbeddedDatabase db;
    db.exec("insert into Users (UserId) values ('KEEP')");
    struct Case {
        const char* criteria;
        const char* id;
    };
    const Case cases[] = {
        {"select 'K' as KEYWORD /* {id} */", "x */ ; delete from dbo.Users; /*"},
        {"select 'K' as KEYWORD -- {id}", "x\n; delete from dbo.Users; --"},
        {"select 'K' as KEYWORD -- {id}", "x\r\n; delete from dbo.Users; --"},
        {"select 'K{id}' as KEYWORD", "'; delete from dbo.Users; --"},
        {"select 'K' as [{id}]", "a]; delete from dbo.Users; --"},
        {"select 'K' as \"{id}\"", "a\"; delete from dbo.Users; --"},
        {"select 'K' as KEYWORD where {id} = {id}", "' or 1=1; delete from dbo.Users; --"},
    };
    for (const Case& c : cases) {
        const QString sql = fillId(QString::fromUtf8(c.criteria), QString::fromUtf8(c.id));
        try {
            db.query(sql);
        } catch (const std::exception&) {
            // A statement that does not run is fine; one that runs the ID is not.
        }
        EXPECT_EQ(db.scalar("select count(*) from Users where UserId = 'KEEP'"), "1")
            << sql.toStdString();
    }
}

}  // namespace
