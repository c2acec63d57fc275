// The editor's way into the test bench: the "Test..." button after Cancel in the Tab order, the
// host's current record read once as the window opens, the form's rule tested as typed.
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "kiv/editor/EditorFixture.h"
#include "kiv/rulebench/frmRuleTest.h"
#include "kivdetail/item/ctlAlertDetail.h"

namespace editortest {
namespace {

TEST_F(EditorTest, TestButtonOpensTheBenchOnTheCurrentRecordAndTestsTheUnsavedRule) {
    host.values["lvSession.CurrentId"] = "O'Neill";
    kiv::ctlEditKIV& e = start();
    ASSERT_EQ(e.state(), kiv::ctlEditKIV::State::Ready);
    QPushButton* test = e.findChild<QPushButton*>("cmdTest");
    ASSERT_TRUE(test);
    EXPECT_EQ(test->text(), "&Test...");  // shown as "Test...", Alt+T presses it
    EXPECT_EQ(test->property("TabIndex").toInt(), 11);
    EXPECT_EQ(form().cmdCancel->property("TabIndex").toInt(), 10);

    fill("Unsaved", "select {id} as KEYWORD, 'typed, not saved' as DESCRIPTION");
    form().ComType->setCurrentText("sql");
    const size_t events = desk.events().size();
    const auto before = std::count(host.reads.begin(), host.reads.end(), "lvSession.CurrentId");
    test->click();
    auto* bench = e.findChild<kiv::frmRuleTest*>("frmRuleTest");
    ASSERT_TRUE(bench);
    EXPECT_TRUE(bench->isVisible());
    EXPECT_EQ(bench->recordBox()->text(), "O'Neill");
    bench->findChild<QPushButton*>("cmdRun")->click();
    bench->findChild<QPushButton*>("cmdRun")->click();
    EXPECT_EQ(std::count(host.reads.begin(), host.reads.end(), "lvSession.CurrentId") - before, 1)
        << "read as the window opens, not at each run";
    ASSERT_EQ(bench->previews().size(), 1u);
    EXPECT_EQ(bench->previews()[0]->Keyword(), "O'Neill");
    EXPECT_TRUE(bench->messages()->toPlainText().contains("its type is \"sql\""));
    EXPECT_EQ(definitions(), 0) << "the rule was not saved";
    EXPECT_EQ(desk.events().size(), events) << "no box, copy, action or beep";

    test->click();
    EXPECT_EQ(e.findChildren<kiv::frmRuleTest*>().size(), 1) << "one bench per editor";
}

}  // namespace
}  // namespace editortest
