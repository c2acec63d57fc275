// The query helpers and the parameter cache on the embedded engine.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"

using namespace modSubroutines;

namespace test {
namespace {

// Runs the helpers on a real engine, where statements are executed and not answered from prepared
// results. The shared connection used by the helpers and the fixture's own db are two ways into
// the same data, so a test can write through one and verify through the other.
class EmbeddedHelpers : public ::testing::Test {
  protected:
    // The order matters: old module state goes first, then the maker, and the parameters must be
    // stored before the opening reads them. The recorded host values equal the current ones, so no
    // reminder appears.
    void SetUp() override {
        ResetModuleState();
        // An empty maker drops one that another test may have set, and the factory makes its own
        // connections again.
        plat::db::ConnectionFactory::setMaker({});
        db.exec(
            "insert into dbo.System_Params (ParameterName, ShortValue) values "
            "('PEVO.KIV.Version', '2.02.000'), ('System_Control.Version', '20'), "
            "('PEVO.KIV.Imis_Version', '20'), ('System_Control.Checksum', 'C'), "
            "('PEVO.KIV.Imis_Checksum', 'C')");
        ASSERT_TRUE(InitializeConnection(db.dataSource(), "IMIS", "JSMITH_IMIS", "pw", 9));
        ASSERT_TRUE(desktop.events().empty());
    }
    // Runs before the members are destroyed, so the module lets go of its state while the database
    // still exists.
    void TearDown() override { ResetModuleState(); }

    plat::RecordingDesktopServices desktop;
    EmbeddedDatabase db;
};

TEST_F(EmbeddedHelpers, ParametersAreWrittenThroughTheProcedureAndFoundWithoutRegardToCase) {
    WriteSysParams("PEVO.KIV.Note", "it's 'quoted'");
    EXPECT_EQ(db.scalar("select ShortValue from dbo.System_Params where ParameterName = "
                        "'PEVO.KIV.Note'"),
              "it's 'quoted'");
    // Read back with other case after the write. The later "second" must replace this value in the
    // cache as well as in the table.
    EXPECT_EQ(SysParamsValue("pevo.kiv.note", "d"), "it's 'quoted'");
    WriteSysParams("pevo.kiv.NOTE", "second");  // the same row
    EXPECT_EQ(db.scalar("select count(*) from dbo.System_Params where ParameterName like "
                        "'PEVO.KIV.Note'"),
              "1");
    EXPECT_EQ(SysParamsValue("PEVO.KIV.NOTE", "d"), "second");
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(EmbeddedHelpers, TheExistenceGuardDecidesWhetherTheStatementRuns) {
    // The second argument names the object that must exist. Without it the insert is skipped
    // silently, with neither a row nor a box; "users" then matches the table whatever its case.
    Exec_SQL_SP_String("insert into dbo.Users (UserId) values ('A')", "NoSuchObject");
    EXPECT_EQ(db.scalar("select count(*) from dbo.Users"), "0");
    Exec_SQL_SP_String("insert into dbo.Users (UserId) values ('A')", "users");
    EXPECT_EQ(db.scalar("select count(*) from dbo.Users"), "1");

    db.exec("update dbo.Users set AccessKeywords = '  KIVEdit  ' where UserId = 'A'");
    // The result comes back without the blanks stored around it.
    EXPECT_EQ(
        Exec_SQL_SP_String("select AccessKeywords from dbo.Users where UserId = 'a'", "Users"),
        "KIVEdit");
    EXPECT_EQ(Exec_SQL_SP_String("exec dbo.pkiv_calculate_fixed_text " + SqlText("O'Neil") + ", " +
                                     SqlText(sAuthID()),
                                 "pkiv_calculate_fixed_text"),
              "ID O'Neil: 0 active alert rules");
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(EmbeddedHelpers, HelpersReadTheirResults) {
    EXPECT_EQ(FetchStrings("exec dbo.sp_server_info 1").value(2), "Microsoft SQL Server");
    EXPECT_EQ(NumericQuery("select count(*) from dbo.sysobjects where uid = 1 and type = 'U' and "
                           "lower(name) = 'tkiv_alertoutput'"),
              1);
    // With no row, the result still has one empty string for each selected column.
    EXPECT_EQ(FetchStrings("select 'a', null, ' b ' where 1 = 0"), (QStringList{"", "", ""}));
    EXPECT_TRUE(desktop.events().empty());

    // A failed query gives a closed row set and one box, so callers must test isOpen() before
    // reading.
    plat::db::RowSet rs = FetchRS("select * from dbo.NoSuchTable");
    EXPECT_FALSE(rs.isOpen());
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    const QString text = desktop.messageTexts()[0];
    EXPECT_TRUE(
        text.contains("NoSuchTable\r\nin KIV.modSubroutines.FetchRS at line 110\r\nSource: "))
        << text.toStdString();
}

TEST_F(EmbeddedHelpers, OutputRowsOfAnotherConnectionSurviveTheCleanUp) {
    const QString insert =
        "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, KEYWORD, "
        "DESCRIPTION) values (@@spid, 'ID', '1001', '%1', 'd')";
    // Another connection, still open (the rows of a connection go when it closes).
    const std::unique_ptr<plat::db::Connection> other = plat::db::ConnectionFactory::create();
    other->open(db.connectionString());
    other->execute(insert.arg("theirs"));
    // The statement is the same, but @@spid is evaluated by each connection and gives the rows
    // different owners.
    Exec_SQL_No_Return(insert.arg("mine"));
    plat::db::RowSet rs = FetchRS("select * from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
    ASSERT_TRUE(rs.isOpen());
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value("keyword").toText(), "mine");
    // The insert leaves these columns out; the values show what a reader gets for an alert that
    // does not fill them.
    EXPECT_EQ(rs.value("CLIPBOARD_TEXT").isNull(), true);
    EXPECT_EQ(rs.value("TOOLTIP_TEXT").toText(), "");
    EXPECT_EQ(rs.value("PLAY_SOUND").toInt32(), 0);
    rs.close();

    Exec_SQL_No_Return("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid");
    EXPECT_EQ(db.scalar("select KEYWORD from dbo.tkiv_AlertOutput"), "theirs");
    EXPECT_EQ(db.scalar("select count(*) from dbo.tkiv_AlertOutput"), "1");
    EXPECT_TRUE(desktop.events().empty());
}

}  // namespace
}  // namespace test
