// The five query helpers: results, the existence guard, and each one's result and report
// after a failure.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "kiv/data/QuietWhileAway.h"
#include "kiv/data/modSubroutines.h"
#include "platform/RuntimeError.h"

using namespace modSubroutines;
using plat::Value;

namespace test {
namespace {

using QueryHelpers = DataFixture;

// Shared by the five helpers in the failure test. The fake is told once to fail this text with
// kBadMessage, and each helper's report must then begin with that message.
const char* const kBad = "select * from nowhere";
const char* const kBadMessage = "Invalid object name 'nowhere'.";

// The text "17" has to come back as the number 17, so the cell is converted rather than required
// to be numeric. The 3 beside it and the 99 below it would show up if another column or row were
// read.
TEST_F(QueryHelpers, NumericQueryReadsTheFirstColumnOfTheFirstRow) {
    connected();
    db->respond("select a, b", {"a", "b"}, {{Value("17"), 3}, {99, 4}});
    EXPECT_EQ(NumericQuery("select a, b"), 17);
    EXPECT_TRUE(desktop.events().empty());
}

struct NumericFailure {
    // Doubles as the test name suffix, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    // An empty list stands for a query that succeeds without any row.
    std::vector<std::vector<Value>> rows;
    const char* firstReport;
    friend void PrintTo(const NumericFailure& c, std::ostream* os) { *os << c.name; }
};

class NumericQueryFailure : public DataFixture,
                            public ::testing::WithParamInterface<NumericFailure> {};

TEST_P(NumericQueryFailure, ReportsAndReturnsZero) {
    connected();
    db->respond("select n", {"n"}, GetParam().rows);
    EXPECT_EQ(NumericQuery("select n"), 0);
    // Asserted rather than expected, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0], GetParam().firstReport);
}

// The value 4294967296 is 2 to the power 32, so its low 32 bits are zero. Plain truncation would
// also return 0, and only the Overflow report shows that the range was checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericQueryFailure,
    ::testing::Values(
        NumericFailure{"NoRow",
                       {},
                       "Either BOF or EOF is True, or the current record has been deleted. "
                       "Requested operation requires a current record.\r\nin "
                       "KIV.modSubroutines.NumericQuery at line 130\r\nSource: KIV"},
        NumericFailure{"Null",
                       {{Value()}},
                       "Invalid use of Null\r\nin KIV.modSubroutines.NumericQuery at line "
                       "130\r\nSource: KIV"},
        NumericFailure{"NotANumber",
                       {{Value("abc")}},
                       "Type mismatch\r\nin KIV.modSubroutines.NumericQuery at line 130\r\nSource: "
                       "KIV"},
        NumericFailure{
            "TooLarge",
            {{Value(4294967296LL)}},
            "Overflow\r\nin KIV.modSubroutines.NumericQuery at line 130\r\nSource: KIV"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each helper after a failing statement: its result, and its own report of the statement.
TEST_F(QueryHelpers, EachHelperAfterAFailingStatement) {
    connected();
    // One registration serves the whole test: the same text fails again for each of the five
    // helpers.
    db->fail(kBad, -2147217865, kBadMessage);

    // A failure gives the same 0 as a genuine zero count, so only the box tells the two apart.
    EXPECT_EQ(NumericQuery(kBad), 0);
    ASSERT_EQ(desktop.messageTexts().size(), 1u) << "the failure ends the helper";
    EXPECT_EQ(desktop.messageTexts().at(0),
              "Invalid object name 'nowhere'.\r\nin KIV.modSubroutines.NumericQuery at line "
              "110\r\nSource: FakeDatabase");
    // Emptied after each helper, so that the next count of one box belongs to the next helper
    // alone.
    desktop.clear();

    Exec_SQL_No_Return(kBad);
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid object name 'nowhere'.\r\nin KIV.modSubroutines.Exec_SQL_No_Return at line "
              "110\r\nSource: FakeDatabase");
    desktop.clear();

    // "Users" lets the existence guard pass, so the inner statement is reached and fails. Unlike
    // the other four reports, this one ends after the line number, with no Source line.
    EXPECT_EQ(Exec_SQL_SP_String(kBad, "Users"), "");
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid object name 'nowhere'.\r\nin KIV.modSubroutines.Exec_SQL_SP_String at line "
              "110");
    desktop.clear();

    // The result is a list of one empty string, not an empty list, so reading element 0 still
    // works after a failure.
    EXPECT_EQ(FetchStrings(kBad), QStringList{QString()});
    ASSERT_EQ(desktop.messageTexts().size(), 1u) << "the failure ends the helper";
    EXPECT_EQ(desktop.messageTexts().at(0),
              "Invalid object name 'nowhere'.\r\nin KIV.modSubroutines.FetchStrings at line "
              "110\r\nSource: FakeDatabase");
    desktop.clear();

    // The caller gets a closed row set instead of an exception and has to check isOpen() before
    // reading it.
    plat::db::RowSet rs = FetchRS(kBad);
    EXPECT_FALSE(rs.isOpen());
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid object name 'nowhere'.\r\nin KIV.modSubroutines.FetchRS at line "
              "110\r\nSource: FakeDatabase");
}

// A link lost under a helper's statement (as ODBC loses it: the statement fails and the
// connection is closed): the failure is told once, with no follow-on reports of the same helper.
// While the server stays away, a use outside a refresh shows the lost-connection box alone, and
// within one (QuietWhileAway) nothing; once it is back the helpers work without a word.
TEST_F(QueryHelpers, ALostLinkIsToldOnceUntilTheServerIsBack) {
    connected();
    const QString losing = "select count(*) from dbo.Name";
    const QString linkFailure = "[FakeDriver]Communication link failure";
    // Every statement but the losing one answers with a single cell holding 1. The lambda captures
    // the test's locals by reference, so it is valid only while this test body runs.
    db->setFallback([&](const QString& sql) -> std::optional<plat::db::RowSet> {
        if (sql != losing) return plat::db::RowSet::fromCells({"n"}, {Value(1)});
        // The connection is closed before the throw, so the helper already finds it closed when it
        // handles the error.
        db->loseConnection();
        throw plat::RuntimeError(-2147467259, linkFailure);
    });
    EXPECT_EQ(NumericQuery(losing), 0);
    ASSERT_EQ(desktop.messageTexts().size(), 1u) << desktop.messageTexts().back().toStdString();
    EXPECT_TRUE(desktop.messageTexts()[0].startsWith(linkFailure + "\r\nin KIV.modSubroutines."
                                                                   "NumericQuery at line 110"));
    EXPECT_TRUE(DatabaseAway());
    EXPECT_EQ(DatabaseAwayReason(), linkFailure);

    desktop.clear();
    // Makes one opening fail, so it is set again before each use that has to find the server away.
    db->failNextOpen(-2147467259, "[FakeDriver]Server does not exist or access denied.");
    EXPECT_FALSE(Exec_SQL_No_Return("update dbo.Name set N = 1"));
    EXPECT_EQ(desktop.messageTexts(),
              std::vector<QString>{"KIV lost its connection and tried to reconnect but could not."});

    desktop.clear();
    // Lives until the end of the test, so it also covers the uses after the server is back.
    const QuietWhileAway quiet;
    // Three rounds of three helpers make nine failed reopenings, which shows that the silence does
    // not wear off after the first.
    for (int use = 0; use < 3; ++use) {
        db->failNextOpen(-2147467259, "[FakeDriver]Server does not exist or access denied.");
        EXPECT_EQ(FetchStrings("select 1"), QStringList{QString()});
        db->failNextOpen(-2147467259, "[FakeDriver]Server does not exist or access denied.");
        EXPECT_FALSE(Exec_SQL_No_Return("update dbo.Name set N = 1"));
        db->failNextOpen(-2147467259, "[FakeDriver]Server does not exist or access denied.");
        EXPECT_FALSE(FetchRS("select 1").isOpen());
    }
    // The streamed text is evaluated only when the check fails, and then the list has an element 0
    // to show.
    EXPECT_TRUE(desktop.messageTexts().empty()) << desktop.messageTexts()[0].toStdString();
    EXPECT_TRUE(DatabaseAway());

    // No failure is set for this opening, so a single call both reopens the connection and runs
    // its statement.
    EXPECT_TRUE(Exec_SQL_No_Return("update dbo.Name set N = 1")) << "the server is back";
    EXPECT_TRUE(desktop.messageTexts().empty()) << desktop.messageTexts()[0].toStdString();
    EXPECT_FALSE(DatabaseAway());
    EXPECT_EQ(NumericQuery("select 1"), 1);

    // A loss after the return is told again.
    EXPECT_EQ(NumericQuery(losing), 0);
    // The quiet object is still alive here, yet the box appears: it silences failed reopenings,
    // not the loss of a working link.
    EXPECT_EQ(desktop.messageTexts().size(), 1u);
}

// Both texts go out as given, without an existence guard, and with Unspecified options where
// Exec_SQL_SP_String sends Text.
TEST_F(QueryHelpers, ExecSqlNoReturnRunsTheTextWithOptionsUnspecified) {
    connected();
    db->respond("select 1", {"a"}, {{1}});
    Exec_SQL_No_Return("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
    Exec_SQL_No_Return("select 1");  // a row set is discarded
    ASSERT_EQ(db->executed().size(), 2u);
    EXPECT_EQ(db->executed()[0].sql, "delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
    EXPECT_EQ(db->executed()[0].options, plat::db::CommandOptions::Unspecified);
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(QueryHelpers, ExecSqlSpStringRunsInsideTheExistenceGuard) {
    connected();
    const QString sql = "exec dbo.pkiv_calculate_fixed_text '1001', 'JSMITH'";
    // Registered under the inner statement, although the helper sends it wrapped in the guard. The
    // padding and the second row check that the result is trimmed and taken from the first row.
    db->respond(sql, {"t"}, {{Value("  Gold member  ")}, {Value("second")}});
    EXPECT_EQ(Exec_SQL_SP_String(sql, "pkiv_calculate_fixed_text"), "Gold member");
    ASSERT_EQ(db->executed().size(), 1u);
    EXPECT_EQ(db->executed()[0].sql,
              "if exists (select 1 from sys.objects where name = 'pkiv_calculate_fixed_text') "
              "begin exec dbo.pkiv_calculate_fixed_text '1001', 'JSMITH' end");
    EXPECT_EQ(db->executed()[0].options, plat::db::CommandOptions::Text);
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(QueryHelpers, ExecSqlSpStringEmptyResults) {
    connected();
    // A null gives an empty string without a report here, whereas NumericQuery and FetchStrings
    // report "Invalid use of Null".
    db->respond("select null", {"t"}, {{Value()}});
    db->respond("select none", {"t"}, {});
    db->respond("select other", {"t"}, {{Value("x")}});
    db->objects().push_back({"OtherOwned", "U", 7});

    EXPECT_EQ(Exec_SQL_SP_String("select null", "Users"), "");
    EXPECT_EQ(Exec_SQL_SP_String("select none", "Users"), "");
    // Any owner will do for the guard.
    EXPECT_EQ(Exec_SQL_SP_String("select other", "OtherOwned"), "x");
    EXPECT_TRUE(desktop.events().empty());

    // A missing object: the statement does not run.
    db->clearLog();
    EXPECT_EQ(Exec_SQL_SP_String("select other", "Gen_Tables_Old"), "");
    // Counted from a cleared log, so the earlier run through OtherOwned cannot enter into it.
    EXPECT_EQ(db->count("select other"), 0);
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(QueryHelpers, ExecSqlSpStringQuotesTheObjectName) {
    connected();
    Exec_SQL_SP_String("select 1", "x') drop table dbo.Users --");
    ASSERT_EQ(db->executed().size(), 1u);
    // The apostrophe in the name is doubled, so everything up to the last dashes stays inside one
    // literal. Left single, it would end the literal after x and the drop table would run as a
    // statement.
    EXPECT_EQ(db->executed()[0].sql,
              "if exists (select 1 from sys.objects where name = 'x'') drop table dbo.Users --') "
              "begin select 1 end");
    EXPECT_EQ(db->count("select 1"), 0);
}

TEST_F(QueryHelpers, FetchStringsReturnsTheFirstRowTrimmed) {
    connected();
    db->respond("select three", {"a", "b", "c"}, {{Value("  x "), 5, Value(" y\t")}, {1, 2, 3}});
    // Only spaces are trimmed: "  x " becomes "x", while " y\t" keeps its tab. The number 5 comes
    // back as text.
    EXPECT_EQ(FetchStrings("select three"), (QStringList{"x", "5", "y\t"}));
    db->respond("select none", {"a", "b", "c"}, {});
    // Without a row the list still has one empty string for each of the three columns, and no box
    // appears. A failed statement gives just one.
    EXPECT_EQ(FetchStrings("select none"), (QStringList{"", "", ""}));
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(QueryHelpers, FetchStringsLeavesANullEmptyAndFillsTheRest) {
    connected();
    db->respond("select n", {"a", "b", "c"}, {{Value("a"), Value(), Value("c")}});
    // The null costs only its own element: the helper reports it and goes on to fill "c".
    EXPECT_EQ(FetchStrings("select n"), (QStringList{"a", "", "c"}));
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid use of Null\r\nin KIV.modSubroutines.FetchStrings at line 140\r\nSource: "
              "KIV");
}

TEST_F(QueryHelpers, FetchRsReturnsTheOpenRowSetOnItsFirstRow) {
    connected();
    db->respond("select rules", {"SEQN", "CRITERIA"}, {{1, Value("a")}, {2, Value("b")}});
    plat::db::RowSet rs = FetchRS("select rules");
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 2);
    // Column names are matched without regard to case, and the row set already stands on its first
    // row, so no moveNext() comes before this read.
    EXPECT_EQ(rs.value("seqn").toInt32(), 1);
    rs.moveNext();
    // Column indexes start at 0, so 1 is CRITERIA.
    EXPECT_EQ(rs.value(1).toText(), "b");
    // The connection is free while the caller walks the rows.
    db->respond("select 5", {"n"}, {{5}});
    EXPECT_EQ(NumericQuery("select 5"), 5);
    rs.close();
    EXPECT_TRUE(desktop.events().empty());
}

}  // namespace
}  // namespace test
