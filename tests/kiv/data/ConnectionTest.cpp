// The shared connection: opening with its start-up checks, refusals, driver messages, the one
// reconnection per statement, and the authorisation ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/ConnectionString.h"

using namespace modSubroutines;
using plat::MsgButtons;
using plat::MsgIcon;

namespace test {
namespace {

// What connect() must produce from the fixture's arguments. The password holds a single quote on
// purpose: it must reach the client as it is, neither doubled nor put in braces.
const QString kConnectionString =
    "Provider=MSDASQL;Application Name=KIV;Data Source=SRV01;Initial Catalog=IMIS;"
    "User ID=JSMITH_IMIS;Password=s3cr'et";
// What an opening looks like when no login is saved: the login fields are present but empty. Tests
// compare with it to show that the values were forgotten or never set.
const QString kEmptyConnectionString =
    "Provider=MSDASQL;Application Name=KIV;Data Source=;Initial Catalog=;User ID=;Password=";
const QString kMissingObjects =
    "KIV is missing some required SQL objects and cannot operate.\r\n\r\n"
    "To correct this problem, please execute KIV_install.sql in your iMIS database.  This script "
    "can be found in the directory where you installed KIV.\r\n\r\n"
    "You may also need to create the procedure pkiv_calculate_fixed_text.  The file "
    "KIV_fixed_text.sql in the install directory has an example.\r\n\r\n"
    "KIV will now terminate.";
const QString kLost = "KIV lost its connection and tried to reconnect but could not.";

// The fragment stops before the password's quote, so a leaked copy is found even where the quote
// was doubled or the text was cut there.
void expectNoSecret(const plat::RecordingDesktopServices& desktop) {
    for (const auto& box : desktop.messageBoxes()) {
        EXPECT_FALSE(box.text.contains("s3cr")) << box.text.toStdString();
        EXPECT_FALSE(box.title.contains("s3cr")) << box.title.toStdString();
    }
}

// Sets the number and the description only, which are what the tests of opening messages depend
// on.
plat::db::DriverMessage driverMessage(long number, const QString& description) {
    plat::db::DriverMessage m;
    m.number = number;
    m.description = description;
    return m;
}

struct AuthCase {
    const char* userId;
    const char* database;
    const char* expected;
    friend void PrintTo(const AuthCase& c, std::ostream* os) {
        *os << c.userId << "/" << c.database;
    }
};

// The cases pin both case and order. "sa" gives "dbo" but "SA" stays, so the comparison is exact.
// "JSMITH_IMIS_i" loses "_i" and then "_IMIS", leaving "JSMITH"; "JSMITH_i_IMIS" loses only
// "_IMIS" and keeps "_i", because the first suffix is not tried again.
class AuthID : public ::testing::TestWithParam<AuthCase> {};

TEST_P(AuthID, DerivesTheDatabaseSideName) {
    // The result is not returned but kept in the module's state, from which sAuthID() reads it.
    CalculateAuthID(GetParam().userId, GetParam().database);
    EXPECT_EQ(sAuthID(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthID,
    ::testing::Values(AuthCase{"sa", "IMIS", "dbo"}, AuthCase{"sa", "Other", "dbo"},
                      AuthCase{"SA", "IMIS", "SA"}, AuthCase{"JSMITH_i", "IMIS", "JSMITH"},
                      AuthCase{"JSMITH_IMIS", "IMIS", "JSMITH"},
                      AuthCase{"JSMITH_IMIS_i", "IMIS", "JSMITH"},
                      AuthCase{"JSMITH_i_IMIS", "IMIS", "JSMITH_i"},
                      AuthCase{"JSMITH_imis", "IMIS", "JSMITH_imis"},
                      AuthCase{"O'BRIEN_i", "IMIS", "O'BRIEN"}, AuthCase{"", "IMIS", ""}));

// At most one copy of the suffix goes, and only on an exact match: "a_IMIS_IMIS" without "_IMIS"
// is "a_IMIS", and "JSMITH_I" keeps its ending when "_i" is asked for. An empty suffix, or one
// longer than the text, leaves the text alone.
TEST(RemoveRight, RemovesAnExactSuffixOnly) {
    const struct {
        const char* text;
        const char* suffix;
        const char* expected;
    } cases[] = {{"JSMITH_i", "_i", "JSMITH"},
                 {"JSMITH_I", "_i", "JSMITH_I"},
                 {"_i", "_i", ""},
                 {"i", "_i", "i"},
                 {"JSMITH", "", "JSMITH"},
                 {"", "", ""},
                 {"ab", "abc", "ab"},
                 {"a_IMIS_IMIS", "_IMIS", "a_IMIS"}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoveRight(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
}

// The result includes the enclosing quotes, so callers add none. A text that starts with a quote
// therefore begins with three: the enclosing one and the doubled one. An empty text gives the
// empty literal, not nothing.
TEST(SqlText, DoublesEveryQuote) {
    EXPECT_EQ(SqlText(""), "''");
    EXPECT_EQ(SqlText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(SqlText("'; drop table x --"), "'''; drop table x --'");
}

using Connect = DataFixture;

TEST_F(Connect, OpensWithTheConnectionStringAndSettingsAndPassesTheChecks) {
    EXPECT_TRUE(connect());
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_EQ(db->openedWith(), QStringList{kConnectionString});
    // The two timeouts are separate settings: 30 for the opening and 0 for statements.
    EXPECT_EQ(db->lastConnectionTimeout(), 30);
    EXPECT_EQ(db->lastCommandTimeout(), 0);
    ASSERT_NE(SharedConnection(false), nullptr);
    // Server product and the four object counts, each checked once.
    EXPECT_EQ(db->count("exec dbo.sp_server_info 1"), 1);
    // Counted by the statement's text, so rewording the check in the module means changing it here
    // too.
    EXPECT_EQ(db->count("select count(*) from dbo.sysobjects where uid = 1 and type = 'P' and "
                        "lower(name) = 'pkiv_calculate_fixed_text'"),
              1);
}

// A way to spoil one thing on a server that would otherwise be accepted. breakServer runs after
// SetUp has prepared the fake and before connect(), so the refusal can only come from that one
// change.
struct RefusalCase {
    const char* name;
    std::function<void(FakeDatabase&)> breakServer;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refusal : public DataFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ShowsMissingObjectsAndReleasesTheConnection) {
    GetParam().breakServer(*db);
    EXPECT_FALSE(connect());
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    expectBox(box, kMissingObjects, "Critical: missing objects", MsgButtons::OK, MsgIcon::Critical);
    EXPECT_EQ(SharedConnection(false), nullptr);  // closed: the lost-connection box follows
    // Nothing was saved: the next helper call retries with empty values.
    desktop.clear();
    // Clearing the log also empties openedWith(), so the list below holds only the opening that
    // NumericQuery tries by itself when it finds no connection. The saved login would show up
    // there if a refused opening had kept it.
    db->clearLog();
    EXPECT_EQ(NumericQuery("select 1"), 0);
    EXPECT_EQ(db->openedWith(), QStringList{kEmptyConnectionString});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"OtherProduct",
                    [](FakeDatabase& d) { d.setServerProduct("Sybase SQL Server"); }},
        RefusalCase{"ProductLowerCase",
                    [](FakeDatabase& d) { d.setServerProduct("microsoft sql server"); }},
        RefusalCase{"MissingProcedure",
                    [](FakeDatabase& d) { d.removeObject("pkiv_calculate_fixed_text"); }},
        RefusalCase{"MissingTable", [](FakeDatabase& d) { d.removeObject("tkiv_AlertOutput"); }},
        RefusalCase{"TableOfAnotherOwner",
                    [](FakeDatabase& d) {
                        // With the original gone and the new table belonging to owner 5, the count
                        // for owner 1 is 0 although a table of that name exists.
                        d.removeObject("tkiv_AlertOutput");
                        d.objects().push_back({"tkiv_AlertOutput", "U", 5});
                    }},
        RefusalCase{"TwoDboTables",
                    [](FakeDatabase& d) {
                        // The name differs from the existing table's in case only and the owner is
                        // 1, so the case-blind count becomes 2. The check wants exactly one, not
                        // at least one.
                        d.objects().push_back({"TKIV_ALERTDEFINITIONS", "U", 1});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connect, RefusalOfServerInfoFailureReportsItsErrorsFirst) {
    // The product query itself fails here, which must end in the same refusal as a wrong product
    // name.
    db->fail("exec dbo.sp_server_info 1", -2147217900, "Could not find stored procedure.");
    EXPECT_FALSE(connect());
    const auto texts = desktop.messageTexts();
    // Only the first and the last text are pinned, because further reports may come between them.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "Could not find stored procedure.\r\nin KIV.modSubroutines.FetchStrings at line "
              "110\r\nSource: FakeDatabase");
    EXPECT_EQ(texts.back(), kMissingObjects);
}

TEST_F(Connect, ALoginValueWithASemicolonStaysOneValue) {
    // The password contains both a separator and a closing brace, and imitates a second "Data
    // Source" setting. If it were joined in unquoted, the server name could be replaced from
    // within the password.
    EXPECT_TRUE(InitializeConnection("SRV01", "IMIS", "JSMITH", "p;Data Source=evil}x", 9));
    ASSERT_EQ(db->openedWith().size(), 1);
    const plat::db::ConnectionString settings(db->openedWith()[0]);
    EXPECT_EQ(settings.value("Data Source"), "SRV01");
    EXPECT_EQ(settings.value("Password"), "p;Data Source=evil}x");
    // The value is wrapped in braces and its own closing brace is doubled, so "evil}x" is written
    // as "evil}}x}" at the end. The last brace is the one that closes the value.
    EXPECT_EQ(db->openedWith()[0].section(";Password=", 1), "{p;Data Source=evil}}x}");

    // Its failure report hides the whole value.
    db->failNextOpen(-2147467259, "Bad login: " + db->openedWith()[0]);
    EXPECT_FALSE(InitializeConnection("SRV01", "IMIS", "JSMITH", "p;Data Source=evil}x", 9));
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_TRUE(desktop.messageTexts()[0].startsWith(
        "Bad login: Provider=MSDASQL;Application Name=KIV;Data Source=SRV01;Initial "
        "Catalog=IMIS;User ID=JSMITH;Password=********\r\n"))
        << desktop.messageTexts()[0].toStdString();
    EXPECT_FALSE(desktop.messageTexts()[0].contains("evil"));
}

TEST_F(Connect, AcceptsUpperCaseNamesAndIgnoresObjectsOfOtherOwners) {
    db->removeObject("tkiv_AlertOutput");
    db->objects().push_back({"TKIV_ALERTOUTPUT", "U", 1});
    db->objects().push_back({"tkiv_AlertOutput", "U", 5});
    // Two rows now carry the name in some spelling, but only the one of owner 1 is counted, so the
    // count is 1 and the check passes.
    EXPECT_TRUE(connect());
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(Connect, DriverMessagesWithZeroOrNegativeNumbersAreInformational) {
    for (long number : {0L, -1L}) {
        // The second message has a positive number and still does not refuse the connection: the
        // number of the first message decides. The next test puts the same two kinds in the
        // opposite order.
        db->setOpenMessages(
            {driverMessage(number, "[Microsoft][ODBC]Changed database context to 'IMIS'."),
             driverMessage(5701, "Another")});
        EXPECT_TRUE(connect()) << number;
        EXPECT_TRUE(desktop.events().empty());
        // The messages must also be gone from the connection, or a later statement could take them
        // for errors of its own.
        EXPECT_TRUE(SharedConnection(false)->errors().empty());
    }
}

TEST_F(Connect, DriverMessageWithPositiveNumberRefusesTheConnection) {
    db->setOpenMessages(
        {driverMessage(5701, "Login for Password=s3cr'et noted"), driverMessage(0, "info")});
    EXPECT_FALSE(connect());
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    // The mask after "Password=" runs to the next semicolon or the end of the text, so the word
    // "noted" disappears with the value. The title is the driver's number.
    expectBox(box, "Login for Password=********", "5701", MsgButtons::OK, MsgIcon::None);
    // Refused before any check ran.
    EXPECT_EQ(db->statements(), QStringList{});
}

TEST_F(Connect, FailedOpeningIsReportedWithoutThePassword) {
    // The password occurs twice, once after its key and once in running text. The first is masked
    // up to the semicolon and the second by its value, which leaves "x and again" readable between
    // them.
    db->failNextOpen(-2147467259,
                     "Login failed: Provider=MSDASQL;Data Source=SRV01;User ID=JSMITH_IMIS;"
                     "Password=s3cr'et;x and again s3cr'et");
    EXPECT_FALSE(connect());
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Login failed: Provider=MSDASQL;Data Source=SRV01;User ID=JSMITH_IMIS;"
              "Password=********;x and again ********\r\n"
              "in KIV.modSubroutines.InitializeConnection at line 110\r\nSource: FakeDatabase");
    expectNoSecret(desktop);
    EXPECT_EQ(SharedConnection(false), nullptr);
}

// Only texts from the client are masked, with the one mask: the module's own words stay whole
// even when the password is one of them.
TEST_F(Connect, OnlyTheClientsTextsAreMasked) {
    // The password equals the module's own name, so a mask applied to the finished message would
    // also blank the source and the "in KIV." part.
    ASSERT_TRUE(InitializeConnection("SRV01", "IMIS", "JSMITH_IMIS", "KIV", 9));
    // A result with a column but no rows makes NumericQuery fail while reading. That error does
    // not come from the client, so its text must stay whole, whereas the next line prepares one
    // that does.
    db->respond("select n", {"n"}, {});
    db->fail("exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.X', 'y'", 229,
             "Login KIV: EXECUTE permission denied (Password=KIV;APP=KIV)");
    EXPECT_EQ(NumericQuery("select n"), 0);
    WriteSysParams("PEVO.KIV.X", "y");
    ASSERT_EQ(desktop.messageTexts().size(), 2u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.\r\nin KIV.modSubroutines.NumericQuery at line "
              "130\r\nSource: KIV");
    // All three occurrences in the client's text are masked, but the location added by the module
    // keeps its name.
    EXPECT_EQ(desktop.messageTexts()[1],
              "Login ********: EXECUTE permission denied (Password=********;APP=********)\r\nin "
              "KIV.modSubroutines.WriteSysParams at line 100\r\nSource: FakeDatabase");
}

TEST_F(Connect, ANewerRecordedVersionRefusesWithoutCheckingObjects) {
    db->setParam("PEVO.KIV.Version", "2.99.000");
    EXPECT_FALSE(connect());
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Newer version in use");
    // The version is compared before the server product is asked for, so a newer recorded version
    // stops the opening without any of those checks.
    EXPECT_EQ(db->count("exec dbo.sp_server_info 1"), 0);
    EXPECT_EQ(SharedConnection(false), nullptr);
}

TEST_F(Connect, ALostConnectionIsReopenedOnceWithTheSavedValues) {
    // connected() clears the log after the first opening, so a single entry in openedWith()
    // further down is the reconnection.
    connected();
    db->respond("select 42", {"n"}, {{42}});
    db->loseConnection();
    EXPECT_EQ(NumericQuery("select 42"), 42);
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_EQ(db->openedWith(), QStringList{kConnectionString});
    // The statement is counted once: the loss is noticed before it is sent, and it is not run a
    // second time after the reopening.
    EXPECT_EQ(db->count("select 42"), 1);
}

TEST_F(Connect, OpenAndBusyCountsAsLostAndIsReopenedOnlyOnce) {
    connected();
    // The server accepts every login but its connections always report themselves busy: the
    // re-opening's own checks must not start another re-opening.
    db->setStateOverride(plat::db::ObjectState::OpenExecuting);
    // An answer is ready, so the 0 below shows that the statement was given up and not that the
    // query had no result.
    db->respond("select 42", {"n"}, {{42}});
    EXPECT_EQ(NumericQuery("select 42"), 0);
    EXPECT_EQ(db->openedWith(), QStringList{kConnectionString});
    EXPECT_EQ(db->count("select 42"), 0);
    const auto texts = desktop.messageTexts();
    // Both boxes are expected: the checks of the reopened connection fail because it is busy too,
    // and the helper then reports the loss. Their order is left open.
    EXPECT_NE(std::find(texts.begin(), texts.end(), kMissingObjects), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), kLost), texts.end());
    // The helper ends with the loss: nothing follows on the closed row set.
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains("Operation is not allowed when the object is closed");
    }));
}

// A server away for a while: each use that finds no connection shows the one lost-connection
// box (the failed re-opening itself only goes to the log), and the session's login survives the
// failure, so the first use after the server is back works again without a box.
TEST_F(Connect, AFailedReopenShowsOneBoxAndKeepsTheLoginForTheNextTry) {
    connected();
    db->loseConnection();
    // Only the next opening fails. The fake then accepts logins again, which stands for the server
    // coming back in the second half of the test.
    db->failNextOpen(-2147467259,
                     "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is "
                     "unavailable or does not exist (Password=s3cr'et)");
    EXPECT_FALSE(Exec_SQL_No_Return("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid"));
    EXPECT_EQ(desktop.messageTexts(), std::vector<QString>{kLost});
    EXPECT_EQ(desktop.messageBoxes()[0].title, "KIV");
    // The flag and the reason keep what the box does not show: the box has the general text, the
    // reason the driver's own. The flag goes back to false with the next successful use.
    EXPECT_TRUE(DatabaseAway());
    EXPECT_TRUE(DatabaseAwayReason().startsWith("[FreeTDS][SQL Server]Unable to connect"));
    expectNoSecret(desktop);

    desktop.clear();
    db->clearLog();
    db->respond("select 42", {"n"}, {{42}});
    EXPECT_EQ(NumericQuery("select 42"), 42);
    EXPECT_EQ(db->openedWith(), QStringList{kConnectionString});
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_FALSE(DatabaseAway());
}

TEST_F(Connect, AHelperBeforeAnyOpeningTriesOnceWithEmptyValues) {
    // Without a connection the result is a list with one null string, not an empty list, so a
    // caller that takes the first value still finds one.
    EXPECT_EQ(FetchStrings("select 1, 2"), QStringList{QString()});
    EXPECT_EQ(db->openedWith(), QStringList{kEmptyConnectionString});
    EXPECT_EQ(desktop.messageTexts(), std::vector<QString>{kLost});
    EXPECT_TRUE(DatabaseAwayReason().startsWith("[unixODBC][Driver Manager]Data source name not found"));
}

TEST_F(Connect, AReconnectShowsAPendingReminderAgain) {
    db->setParam("System_Control.Checksum", "BEEF");
    // Answers are queued, so each one must be given before the call that shows its box. "No"
    // leaves the recorded checksum at "C0FFEE" while the host has "BEEF", and the mismatch is
    // therefore still there at the reconnection.
    desktop.answerNext(plat::MsgAnswer::No);
    ASSERT_TRUE(connect(8));
    db->loseConnection();
    desktop.answerNext(plat::MsgAnswer::No);
    db->respond("select 1", {"n"}, {{1}});
    EXPECT_EQ(NumericQuery("select 1"), 1);
    ASSERT_EQ(desktop.messageBoxes().size(), 2u);
    EXPECT_EQ(desktop.messageBoxes()[1].title, "Sanity Check");
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Checksum"), "C0FFEE");
}

TEST_F(Connect, ALaterOpeningReplacesTheSavedLevel) {
    db->setParam("System_Control.Version", "21.0");
    desktop.answerNext(plat::MsgAnswer::No);
    ASSERT_TRUE(connect(9));
    // The editor opens with level 1: a later reconnect uses it and shows the non-critical form.
    ASSERT_TRUE(InitializeConnection("SRV01", "IMIS", "JSMITH_IMIS", "s3cr'et", 1));
    db->loseConnection();
    // Any statement will do here: it finds the connection lost and brings about the reopening that
    // shows the third box.
    Exec_SQL_No_Return("select 1");
    const auto boxes = desktop.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Sanity Check");
    EXPECT_EQ(boxes[1].title, "Non-critical warning");
    EXPECT_EQ(boxes[2].title, "Non-critical warning");
}

TEST_F(Connect, ReleaseClosesAndForgetsTheLogin) {
    connected();
    EXPECT_TRUE(ReleaseConnection());
    EXPECT_TRUE(ReleaseConnection());  // twice is harmless
    EXPECT_TRUE(desktop.events().empty());
    // With true the call tries to open a connection when there is none; with false it only looks.
    // The release has dropped the login, so the try is made with empty values and yields null.
    EXPECT_EQ(SharedConnection(true), nullptr);
    EXPECT_EQ(db->openedWith(), QStringList{kEmptyConnectionString});
}

TEST_F(Connect, NoClientAvailableIsReportedAsAFailedOpening) {
    // The fake is removed first, and then a maker that throws is put in its place. The exception
    // must not leave InitializeConnection but end as a false result and one box.
    FakeDatabase::uninstall();
    db.reset();
    plat::db::ConnectionFactory::setMaker([]() -> std::unique_ptr<plat::db::Connection> {
        throw plat::RuntimeError::cannotCreateObject();
    });
    EXPECT_FALSE(connect());
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "ActiveX component can't create object\r\nin "
              "KIV.modSubroutines.InitializeConnection at line 110\r\nSource: KIV");
}

TEST_F(Connect, ModuleStateIsPerThread) {
    connected();
    CalculateAuthID("JSMITH_i", "IMIS");
    // Both variables start with values the test does not expect, so it fails if the thread never
    // sets them.
    bool otherHasConnection = true;
    QString otherAuth = "x";
    std::thread other([&] {
        otherHasConnection = SharedConnection(false) != nullptr;
        otherAuth = sAuthID();
    });
    // The join must come before the results are read, since the thread writes to them through
    // references.
    other.join();
    EXPECT_FALSE(otherHasConnection);
    EXPECT_EQ(otherAuth, "");
    EXPECT_NE(SharedConnection(false), nullptr);
}

}  // namespace
}  // namespace test
