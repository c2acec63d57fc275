// Scripts split into batches at their separator lines, never inside a literal, name or comment.
#include <gtest/gtest.h>

#include "platform/db/SqlScript.h"

using plat::db::SqlScript;

namespace {

TEST(SqlScriptTest, BatchesEndAtLinesOfGoAlone) {
    EXPECT_EQ(
        SqlScript::batches(QStringLiteral("create table t (a int)\ngo\n  GO \r\n"
                                          "select 'go'\ngo\n\ngo\ninsert t values (1) go")),
        (QStringList{QStringLiteral("create table t (a int)\n"), QStringLiteral("\nselect 'go'\n"),
                     QStringLiteral("\ninsert t values (1) go")}));
    EXPECT_TRUE(SqlScript::batches(QStringLiteral(" \ngo\n")).isEmpty());
}

TEST(SqlScriptTest, GoInsideLiteralsNamesAndCommentsDoesNotSplit) {
    const QString script = QStringLiteral(
        "select 'a\ngo\nb' as [x\ngo\n]\n"
        "/* a comment\ngo\n */ select 1 -- go\n"
        "go 3\n"
        "select 2\n"
        "go 0\n");
    const std::vector<SqlScript::Batch> batches = SqlScript::split(script);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].text, QStringLiteral("select 'a\ngo\nb' as [x\ngo\n]\n"
                                              "/* a comment\ngo\n */ select 1 -- go\n"));
    EXPECT_EQ(batches[0].repeat, 3);
    // "go 0" repeats nothing: it is no separator, and the text is left to the engine.
    EXPECT_EQ(batches[1].text, QStringLiteral("\nselect 2\ngo 0\n"));
    EXPECT_EQ(batches[1].repeat, 1);
    EXPECT_EQ(SqlScript::batches(script).size(), 4);
}

}  // namespace
