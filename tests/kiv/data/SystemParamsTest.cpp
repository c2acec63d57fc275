// The system-parameter cache and the version checks run at every opening.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"

using namespace modSubroutines;
using plat::MsgAnswer;
using plat::MsgButtons;
using plat::MsgIcon;

namespace test {
namespace {

// Used as the key for failures, answers and counts, so it has to match the statement sent by the
// cache, its order by included.
const char* const kSelectParams =
    "select ParameterName, ShortValue from dbo.System_Params order by ParameterName";

// Compared as a whole, so the double spaces between the sentences count.
const QString kNonCritical =
    "A system change requires review by your System Manager.  Please log in to iMIS as "
    "MANAGER!sa and open KIV to clear this warning.  KIV will operate normally, even though you "
    "are receiving this warning.";
// The line breaks and the single space that opens some of the lines are part of the compared text.
const QString kSanityCheck =
    "KIV has detected a change in iMIS version or Checksum.\r\n\r\n"
    "New versions of iMIS and new modules can change the way iMIS works, which could\r\n"
    " cause your alerts to fail or function incorrectly.  This notification is to remind\r\n"
    " you to review your alerts for the impact of these changes.  It is recommended that\r\n"
    " you keep this reminder in place until you have tested your alerts.\r\n\r\n"
    "Do you want to clear this reminder now?";

using SystemParams = DataFixture;

// The running version, and versions beside it. The policy compares the texts ordinally, as
// written, not by their numbers.
QString running() {
    return LibraryVersionText();
}
// Turns 3.05.012 into 3.06.012. The result is higher both by number and as text while the minor
// number is below 99, because it has two fixed digits.
QString newerMinor() {
    const QStringList parts = running().split('.');
    return VersionText(parts[0].toInt(), parts[1].toInt() + 1, parts[2].toInt());
}

TEST(VersionText, FormatsMinorAndRevisionWithFixedDigits) {
    // The major number may not begin with a zero. The OrdinallyLower case relies on this when it
    // puts a zero in front to get a lower text.
    EXPECT_TRUE(
        QRegularExpression("^[1-9][0-9]*\\.[0-9]{2}\\.[0-9]{3}$").match(running()).hasMatch())
        << running().toStdString();
    EXPECT_EQ(VersionText(0, 0, 0), "0.00.000");
    EXPECT_EQ(VersionText(10, 12, 7), "10.12.007");
    // Only the last three digits of the revision are kept, so 1234 and 234 give the same text.
    EXPECT_EQ(VersionText(2, 2, 1234), "2.02.234");
}

TEST_F(SystemParams, LookupIgnoresCaseAndTheLastMatchingRowWins) {
    connected();
    // The first two names differ only in case and form one key, for which the later row's "second"
    // replaces "first".
    db->params() = {
        {"B.Param", "first"}, {"b.param", "second"}, {"A", "a"}, {"pevo.kiv.version", "9"}};
    // The rows were changed behind the cache's back. Without this call the lookups could answer
    // from the rows loaded at the opening.
    InvalidateSysParams();
    EXPECT_EQ(SysParamsValue("b.PARAM", "dflt"), "second");
    EXPECT_EQ(SysParamsValue("PEVO.KIV.Version", "dflt"), "9");
    EXPECT_EQ(SysParamsValue("a", "dflt"), "a");
    EXPECT_EQ(SysParamsValue("missing", "dflt"), "dflt");
    // One load serves every lookup.
    EXPECT_EQ(db->count(kSelectParams), 1);
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(SystemParams, AnEmptyTableGivesTheDefault) {
    connected();
    db->params().clear();
    InvalidateSysParams();
    // An empty table is a valid load that replaces the earlier rows, so the default is returned. A
    // failed load would keep them.
    EXPECT_EQ(SysParamsValue("PEVO.KIV.Version", "0.00.000"), "0.00.000");
}

TEST_F(SystemParams, WriteStoresTextWithApostrophesUnchangedAndReloads) {
    connected();
    WriteSysParams("PEVO.KIV.Note", "O'Brien's 'note'");
    // The four apostrophes in the note become eight, and the three at the end are one doubled
    // apostrophe followed by the closing quote. Left single, the first would end the literal after
    // the O.
    EXPECT_EQ(db->statements().at(0),
              "exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Note', 'O''Brien''s ''note'''");
    EXPECT_EQ(db->executed().at(0).options, plat::db::CommandOptions::Unspecified);
    EXPECT_EQ(db->param("PEVO.KIV.Note"), "O'Brien's 'note'");
    // Checked before any lookup, so this one load comes from WriteSysParams itself.
    EXPECT_EQ(db->count(kSelectParams), 1);
    EXPECT_EQ(SysParamsValue("pevo.kiv.note", ""), "O'Brien's 'note'");
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(SystemParams, AFailedWriteIsReportedAndTheCacheReloadedAllTheSame) {
    connected();
    db->fail("exec dbo.pkiv_WriteSystemParams 'X', 'y'", 229, "EXECUTE permission denied");
    WriteSysParams("X", "y");
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "EXECUTE permission denied\r\nin KIV.modSubroutines.WriteSysParams at line "
              "100\r\nSource: FakeDatabase");
    // No lookup was made, so the load was started by the write although its statement failed.
    EXPECT_EQ(db->count(kSelectParams), 1);
}

TEST_F(SystemParams, AFailedLoadKeepsThePreviousRowsAndRetries) {
    connected();
    // Answered from the rows loaded at the opening, which the failed loads below must leave in
    // place.
    EXPECT_EQ(SysParamsValue("System_Control.Version", ""), "20.1.30");
    db->fail(kSelectParams, -2147217865, "Invalid object name 'dbo.System_Params'.");
    InvalidateSysParams();
    // The cache is marked as not loaded, so this lookup tries a load. When that fails, it answers
    // from the old rows instead of giving the empty default.
    EXPECT_EQ(SysParamsValue("System_Control.Version", ""), "20.1.30");
    const auto boxes = desktop.messageBoxes();
    // One failed load shows two boxes: the error report first, then the plain notice.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "Invalid object name 'dbo.System_Params'.\r\nin "
              "KIV.modSubroutines.ReloadSystemParams at line 110\r\nSource: FakeDatabase");
    expectBox(boxes[1], "Error fetching System_Params", "KIV", MsgButtons::OK, MsgIcon::Critical);
    // Still not loaded: the next lookup tries again.
    EXPECT_EQ(SysParamsValue("Nothing", "d"), "d");
    // These are the two failed loads. The very first lookup needed none, and failed statements
    // count too.
    EXPECT_EQ(db->count(kSelectParams), 2);
}

TEST_F(SystemParams, ANullCellIsReportedAndLeftEmpty) {
    connected();
    db->respond(kSelectParams, {"ParameterName", "ShortValue"},
                {{plat::Value("A"), plat::Value()}, {plat::Value("B"), plat::Value("b")}});
    // Called directly, so the report comes from this load and not from one of the lookups below.
    ReloadSystemParams();
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid use of Null\r\nin KIV.modSubroutines.ReloadSystemParams at line "
              "140\r\nSource: KIV");
    // The row exists with an empty value, so the default "d" is not used: it is only for names
    // without a row. The load also goes on past the null to reach B.
    EXPECT_EQ(SysParamsValue("A", "d"), "");
    EXPECT_EQ(SysParamsValue("B", "d"), "b");
}

// --- Version checks, run through the opening as the controls run them.

// How the recorded version relates to the running one.
enum class Recorded { Missing, Equal, Older, OrdinallyLower, Newer, OrdinallyHigher };

struct VersionCase {
    const char* name;
    Recorded recorded;
    bool accepted;  // the opening goes on, and the running version is recorded
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

QString recordedText(Recorded r) {
    const QString v = running();
    const QStringList parts = v.split('.');
    switch (r) {
        case Recorded::Missing:
            return {};
        case Recorded::Equal:
            return v;
        case Recorded::Older:
            // For a running 3.05.012 this gives 2.99.999. It sorts lower as text only while both
            // major numbers have the same number of digits.
            return VersionText(parts[0].toInt() - 1, 99, 999);
        // For a running 3.05.012 this gives 04.00.000, which sorts lower because its first
        // character is 0.
        case Recorded::OrdinallyLower:
            // Numerically newer (a leading zero changes no number), but ordinally lower.
            return "0" + VersionText(parts[0].toInt() + 1, 0, 0);
        case Recorded::Newer:
            return newerMinor();
        // A text that extends another sorts after it, so 3.05.0120 comes after 3.05.012.
        case Recorded::OrdinallyHigher:
            // Numerically the same (one more zero), but ordinally higher.
            return v + "0";
    }
    // Reached by none of the six enumerators, since each returns inside the switch.
    return {};
}

class RecordedVersion : public DataFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RecordedVersion, IsComparedOrdinallyAndOnlyRaised) {
    const QString recorded = recordedText(GetParam().recorded);
    // Depends on the fixture listing that row first. If the order changes, another parameter is
    // removed and the Missing case no longer tests a missing version.
    db->params().erase(db->params().begin());  // the fixture's PEVO.KIV.Version
    if (!recorded.isEmpty()) db->setParam("PEVO.KIV.Version", recorded);
    EXPECT_EQ(connect(), GetParam().accepted);
    // A refused opening has to leave the recorded text exactly as it was.
    const QString expected = GetParam().accepted ? running() : recorded;
    EXPECT_EQ(db->param("PEVO.KIV.Version").value_or("<none>"), expected);
    const int writes =
        db->count("exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Version', '" + running() + "'");
    // Missing, Older and OrdinallyLower expect one write. Equal is accepted but has nothing to
    // change, and the two refused cases must not write, so these three expect none.
    EXPECT_EQ(writes, GetParam().accepted && recorded != running() ? 1 : 0);
    if (GetParam().accepted) {
        EXPECT_TRUE(desktop.events().empty());
    } else {
        ASSERT_EQ(desktop.messageBoxes().size(), 1u);
        EXPECT_EQ(desktop.messageBoxes()[0].title, "Newer version in use");
    }
}

// OrdinallyLower shows the consequence of comparing text: a numerically newer record is accepted
// and overwritten with the running version.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedVersion,
    ::testing::Values(VersionCase{"Missing", Recorded::Missing, true},
                      VersionCase{"Equal", Recorded::Equal, true},
                      VersionCase{"Older", Recorded::Older, true},
                      VersionCase{"OrdinallyLower", Recorded::OrdinallyLower, true},
                      VersionCase{"Newer", Recorded::Newer, false},
                      VersionCase{"OrdinallyHigher", Recorded::OrdinallyHigher, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemParams, ANewerVersionIsRefusedWithItsFullText) {
    connected();
    db->setParam("PEVO.KIV.Version", newerMinor());
    // The opening has already loaded the accepted version, so the check has to be made to read the
    // changed row.
    InvalidateSysParams();
    EXPECT_FALSE(CheckVersions(9));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    EXPECT_EQ(
        box.text,
        "This version of Norvale is " + running() +
            ".\r\n"
            "The iMIS database indicates that version " +
            newerMinor() +
            " is also in use.\r\n\r\n"
            "Because that version is newer, this copy of Norvale will not operate,\r\n"
            "on the assumption that the newer version fixes bugs or adds important features.\r\n"
            "Please contact your System Manager for an upgrade.");
    EXPECT_EQ(box.title, "Newer version in use");
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_EQ(box.icon, MsgIcon::None);
}

TEST_F(SystemParams, LevelBelowEightSeesTheNonCriticalWarningAndNothingIsWritten) {
    // Set before the opening, because the opening itself loads the parameters and runs the checks.
    db->setParam("System_Control.Version", "20.2.0");
    EXPECT_TRUE(connect(7));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    expectBox(box, kNonCritical, "Non-critical warning", MsgButtons::OK, MsgIcon::None);
    // The recorded host version stays behind the actual one, so the difference is still there at
    // the next opening.
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "20.1.30");
    EXPECT_FALSE(db->statements().join("\n").contains("pkiv_WriteSystemParams"));
}

TEST_F(SystemParams, LevelEightAnsweringNoWritesNothingAndAsksAgain) {
    db->setParam("System_Control.Checksum", "BEEF");
    desktop.answerNext(MsgAnswer::No);
    // Answering No does not stop the opening; it only leaves the recorded values alone.
    EXPECT_TRUE(connect(8));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    expectBox(box, kSanityCheck, "Sanity Check", MsgButtons::YesNo, MsgIcon::None);
    // Searching all statements together finds a write of any parameter, not just of the checksum.
    EXPECT_FALSE(db->statements().join("\n").contains("pkiv_WriteSystemParams"));

    desktop.clear();
    InvalidateSysParams();
    EXPECT_TRUE(connect(8));
    // Only the number of boxes matters here, so the answer given to this second question is not
    // checked.
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
}

TEST_F(SystemParams, LevelEightAnsweringYesStoresBothHostValuesOnce) {
    db->setParam("System_Control.Version", "20.2.0");
    db->setParam("System_Control.Checksum", "BEEF");
    desktop.answerNext(MsgAnswer::Yes);
    EXPECT_TRUE(connect(8));
    // Both values differ, yet they share one question, and a single Yes stores both.
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "20.2.0");
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Checksum"), "BEEF");

    desktop.clear();
    InvalidateSysParams();
    // The cache was dropped, so the silence rests on the stored values now matching the host's.
    EXPECT_TRUE(connect(8));
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(SystemParams, WithNoRowsAtAllYesStoresTheMissingMarkers) {
    db->params().clear();
    EXPECT_TRUE(connect(8));  // Yes is the default answer
    // With no rows, each comparison sees only defaults. The question appears, so the default for a
    // recorded value must differ from the one for a host value.
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    // The default for the absent host value is stored as if it were real. At the next opening the
    // host value is still absent, gives the same text, and the two match.
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "missing-imis");
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Checksum"), "missing-imis");
    EXPECT_EQ(db->param("PEVO.KIV.Version"), running());
    desktop.clear();
    EXPECT_TRUE(connect(8));
    EXPECT_TRUE(desktop.events().empty());
}

// The change reminder looks all four values up before it compares any: with the parameter
// table unreadable, each lookup tries the load (and reports its failure) before the warning.
TEST_F(SystemParams, TheReminderLooksUpAllFourValuesBeforeComparing) {
    connected();
    db->setParam("System_Control.Version", "20.2.0");  // the first pair differs
    // Brings the differing version into the cache while the table can still be read. The failed
    // loads below keep these rows, so the comparison still finds the difference.
    ReloadSystemParams();
    db->clearLog();
    db->fail(kSelectParams, -2147217865, "Invalid object name 'dbo.System_Params'.");
    InvalidateSysParams();
    EXPECT_TRUE(CheckVersions(7));
    const auto boxes = desktop.messageBoxes();
    // Four lookups with two boxes each make 8, the warning is the ninth, and the version lookup
    // adds 2. Stopping at the first differing pair would give 4 + 1 + 2 = 7.
    ASSERT_EQ(boxes.size(), 11u);
    // Steps by two because each failed load leaves a pair: the report at the even index, the
    // notice after it.
    for (size_t i = 0; i < 8; i += 2) {
        EXPECT_TRUE(boxes[i].text.startsWith("Invalid object name")) << i;
        EXPECT_EQ(boxes[i + 1].text, "Error fetching System_Params") << i;
    }
    EXPECT_EQ(boxes[8].title, "Non-critical warning");
    EXPECT_EQ(boxes[10].text, "Error fetching System_Params");  // the recorded version's lookup
    // Four loads for the reminder and one for the version check, counted from the cleared log.
    EXPECT_EQ(db->count(kSelectParams), 5);
}

// Parameter names are looked up without regard to case, but their values are not compared that
// way.
TEST_F(SystemParams, ComparisonOfHostValuesIsCaseSensitive) {
    db->setParam("System_Control.Checksum", "c0ffee");
    // The opening still succeeds, and level 3 gets the same warning as level 7.
    EXPECT_TRUE(connect(3));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Non-critical warning");
}

}  // namespace
}  // namespace test
