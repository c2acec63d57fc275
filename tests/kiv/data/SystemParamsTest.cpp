// The system-parameter cache and the version checks run at every opening.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"

using namespace modSubroutines;
using plat::MsgAnswer;
using plat::MsgButtons;
using plat::MsgIcon;

namespace test {
namespace {

const char* const kSelectParams =
    "select ParameterName, ShortValue from dbo.System_Params order by ParameterName";

const QString kNonCritical =
    "A system change requires review by your System Manager.  Please log in to iMIS as "
    "MANAGER!sa and open KIV to clear this warning.  KIV will operate normally, even though you "
    "are receiving this warning.";
const QString kSanityCheck =
    "KIV has detected a change in iMIS version or Checksum.\r\n\r\n"
    "New versions of iMIS and new modules can change the way iMIS works, which could\r\n"
    " cause your alerts to fail or function incorrectly.  This notification is to remind\r\n"
    " you to review your alerts for the impact of these changes.  It is recommended that\r\n"
    " you keep this reminder in place until you have tested your alerts.\r\n\r\n"
    "Do you want to clear this reminder now?";

using SystemParams = DataFixture;

TEST(VersionText, FormatsMinorAndRevisionWithFixedDigits) {
    EXPECT_EQ(LibraryVersionText(), "2.02.000");
    EXPECT_EQ(VersionText(0, 0, 0), "0.00.000");
    EXPECT_EQ(VersionText(10, 12, 7), "10.12.007");
    EXPECT_EQ(VersionText(2, 2, 1234), "2.02.234");
}

TEST_F(SystemParams, LookupIgnoresCaseAndTheLastMatchingRowWins) {
    connected();
    db->params() = {
        {"B.Param", "first"}, {"b.param", "second"}, {"A", "a"}, {"pevo.kiv.version", "9"}};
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
    EXPECT_EQ(SysParamsValue("PEVO.KIV.Version", "0.00.000"), "0.00.000");
}

TEST_F(SystemParams, WriteStoresTextWithApostrophesUnchangedAndReloads) {
    connected();
    WriteSysParams("PEVO.KIV.Note", "O'Brien's 'note'");
    EXPECT_EQ(db->statements().at(0),
              "exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Note', 'O''Brien''s ''note'''");
    EXPECT_EQ(db->executed().at(0).options, plat::db::CommandOptions::Unspecified);
    EXPECT_EQ(db->param("PEVO.KIV.Note"), "O'Brien's 'note'");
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
    EXPECT_EQ(db->count(kSelectParams), 1);
}

TEST_F(SystemParams, AFailedLoadKeepsThePreviousRowsAndRetries) {
    connected();
    EXPECT_EQ(SysParamsValue("System_Control.Version", ""), "20.1.30");
    db->fail(kSelectParams, -2147217865, "Invalid object name 'dbo.System_Params'.");
    InvalidateSysParams();
    EXPECT_EQ(SysParamsValue("System_Control.Version", ""), "20.1.30");
    const auto boxes = desktop.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "Invalid object name 'dbo.System_Params'.\r\nin "
              "KIV.modSubroutines.ReloadSystemParams at line 110\r\nSource: FakeDatabase");
    expectBox(boxes[1], "Error fetching System_Params", "KIV", MsgButtons::OK, MsgIcon::Critical);
    // Still not loaded: the next lookup tries again.
    EXPECT_EQ(SysParamsValue("Nothing", "d"), "d");
    EXPECT_EQ(db->count(kSelectParams), 2);
}

TEST_F(SystemParams, ANullCellIsReportedAndLeftEmpty) {
    connected();
    db->respond(kSelectParams, {"ParameterName", "ShortValue"},
                {{plat::Value("A"), plat::Value()}, {plat::Value("B"), plat::Value("b")}});
    ReloadSystemParams();
    ASSERT_EQ(desktop.messageTexts().size(), 1u);
    EXPECT_EQ(desktop.messageTexts()[0],
              "Invalid use of Null\r\nin KIV.modSubroutines.ReloadSystemParams at line "
              "140\r\nSource: KIV");
    EXPECT_EQ(SysParamsValue("A", "d"), "");
    EXPECT_EQ(SysParamsValue("B", "d"), "b");
}

// --- Version checks, run through the opening as the controls run them.

struct VersionCase {
    const char* name;
    const char* recorded;  // null: no row
    bool accepted;
    const char* written;  // the recorded version afterwards
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

class RecordedVersion : public DataFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RecordedVersion, IsComparedOrdinallyAndOnlyRaised) {
    db->params().erase(db->params().begin());  // the fixture's PEVO.KIV.Version
    if (GetParam().recorded) db->setParam("PEVO.KIV.Version", GetParam().recorded);
    EXPECT_EQ(connect(), GetParam().accepted);
    EXPECT_EQ(db->param("PEVO.KIV.Version").value_or("<none>"), GetParam().written);
    const bool written = db->count(
                             "exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Version', "
                             "'2.02.000'") == 1;
    EXPECT_EQ(written, GetParam().recorded == nullptr ||
                           QString(GetParam().written) != QString(GetParam().recorded));
    if (GetParam().accepted) {
        EXPECT_TRUE(desktop.events().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedVersion,
    ::testing::Values(VersionCase{"Missing", nullptr, true, "2.02.000"},
                      VersionCase{"Equal", "2.02.000", true, "2.02.000"},
                      VersionCase{"Older", "2.01.999", true, "2.02.000"},
                      VersionCase{"OrdinallyLower", "10.00.000", true, "2.02.000"},
                      VersionCase{"Newer", "2.03.000", false, "2.03.000"},
                      VersionCase{"OrdinallyHigher", "9.00.000", false, "9.00.000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemParams, ANewerVersionIsRefusedWithItsFullText) {
    connected();
    db->setParam("PEVO.KIV.Version", "2.03.000");
    InvalidateSysParams();
    EXPECT_FALSE(CheckVersions(9));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    EXPECT_EQ(box.text,
              "This version of Norvale is 2.02.000.\r\n"
              "The iMIS database indicates that version 2.03.000 is also in use.\r\n\r\n"
              "Because that version is newer, this copy of Norvale will not operate,\r\n"
              "on the assumption that the newer version fixes bugs or adds important features.\r\n"
              "Please contact your System Manager for an upgrade.");
    EXPECT_EQ(box.title, "Newer version in use");
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_EQ(box.icon, MsgIcon::None);
}

TEST_F(SystemParams, LevelBelowEightSeesTheNonCriticalWarningAndNothingIsWritten) {
    db->setParam("System_Control.Version", "20.2.0");
    EXPECT_TRUE(connect(7));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    expectBox(box, kNonCritical, "Non-critical warning", MsgButtons::OK, MsgIcon::None);
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "20.1.30");
    EXPECT_FALSE(db->statements().join("\n").contains("pkiv_WriteSystemParams"));
}

TEST_F(SystemParams, LevelEightAnsweringNoWritesNothingAndAsksAgain) {
    db->setParam("System_Control.Checksum", "BEEF");
    desktop.answerNext(MsgAnswer::No);
    EXPECT_TRUE(connect(8));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    expectBox(box, kSanityCheck, "Sanity Check", MsgButtons::YesNo, MsgIcon::None);
    EXPECT_FALSE(db->statements().join("\n").contains("pkiv_WriteSystemParams"));

    desktop.clear();
    InvalidateSysParams();
    EXPECT_TRUE(connect(8));
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
}

TEST_F(SystemParams, LevelEightAnsweringYesStoresBothHostValuesOnce) {
    db->setParam("System_Control.Version", "20.2.0");
    db->setParam("System_Control.Checksum", "BEEF");
    desktop.answerNext(MsgAnswer::Yes);
    EXPECT_TRUE(connect(8));
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "20.2.0");
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Checksum"), "BEEF");

    desktop.clear();
    InvalidateSysParams();
    EXPECT_TRUE(connect(8));
    EXPECT_TRUE(desktop.events().empty());
}

TEST_F(SystemParams, WithNoRowsAtAllYesStoresTheMissingMarkers) {
    db->params().clear();
    EXPECT_TRUE(connect(8));  // Yes is the default answer
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Version"), "missing-imis");
    EXPECT_EQ(db->param("PEVO.KIV.Imis_Checksum"), "missing-imis");
    EXPECT_EQ(db->param("PEVO.KIV.Version"), "2.02.000");
    desktop.clear();
    EXPECT_TRUE(connect(8));
    EXPECT_TRUE(desktop.events().empty());
}

// The change reminder looks all four values up before it compares any: with the parameter
// table unreadable, each lookup tries the load (and reports its failure) before the warning.
TEST_F(SystemParams, TheReminderLooksUpAllFourValuesBeforeComparing) {
    connected();
    db->setParam("System_Control.Version", "20.2.0");  // the first pair differs
    ReloadSystemParams();
    db->clearLog();
    db->fail(kSelectParams, -2147217865, "Invalid object name 'dbo.System_Params'.");
    InvalidateSysParams();
    EXPECT_TRUE(CheckVersions(7));
    const auto boxes = desktop.messageBoxes();
    ASSERT_EQ(boxes.size(), 11u);
    for (size_t i = 0; i < 8; i += 2) {
        EXPECT_TRUE(boxes[i].text.startsWith("Invalid object name")) << i;
        EXPECT_EQ(boxes[i + 1].text, "Error fetching System_Params") << i;
    }
    EXPECT_EQ(boxes[8].title, "Non-critical warning");
    EXPECT_EQ(boxes[10].text, "Error fetching System_Params");  // the recorded version's lookup
    EXPECT_EQ(db->count(kSelectParams), 5);
}

TEST_F(SystemParams, ComparisonOfHostValuesIsCaseSensitive) {
    db->setParam("System_Control.Checksum", "c0ffee");
    EXPECT_TRUE(connect(3));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Non-critical warning");
}

}  // namespace
}  // namespace test
