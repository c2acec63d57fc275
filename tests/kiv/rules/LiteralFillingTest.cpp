// Filling literals into administrators' SQL: each value stays inside its literal whatever the
// text around the placeholder.
#include <gtest/gtest.h>

#include "kiv/data/modSubroutines.h"
#include "kiv/rules/LiteralFilling.h"
#include "support/EmbeddedDatabase.h"

namespace {

QString fillId(const QString& text, const QString& id) {
    const QString literal = modSubroutines::SqlText(id);
    return kiv::LiteralFilling::fill(text, {{u"{id}", &literal}});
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

// Texts kept from run to run fill as a fresh reading does, for other values, in another order
// and with texts added; a text a run did not use is not kept.
TEST(LiteralFilling, RuleTextsFillAsAFreshReading) {
    const QString a = "select {id} as KEYWORD, '@user' as DESCRIPTION -- @ID";
    const QString b = "select [{ID}] /* {user} */ from x where y = @psURL";
    const QString c = "select 1 where @sUserName = '{id}'";
    kiv::LiteralFilling::RuleTexts texts;
    const std::vector<std::vector<QString>> runs = {{a, b}, {a, b}, {b, c, a}, {c}};
    const QString ids[] = {"'M1'", "'O''B'", "'x'", "'y'"};
    for (size_t r = 0; r < runs.size(); ++r) {
        texts.startRun();
        for (const QString& text : runs[r])
            EXPECT_EQ(texts.fill(text, ids[r], "'dbo'"),
                      kiv::LiteralFilling::fillRule(text, ids[r], "'dbo'"))
                << "run " << r << ": " << text.toStdString();
    }
    texts.startRun();
    EXPECT_EQ(texts.kept(), 1u) << "only the text of the last run stays";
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
