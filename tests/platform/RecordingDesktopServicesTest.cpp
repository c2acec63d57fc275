#include "platform/RecordingDesktopServices.h"

#include <gtest/gtest.h>

#include "platform/RuntimeError.h"

using plat::MsgAnswer;
using plat::MsgButtons;
using plat::MsgIcon;
using Desktop = plat::RecordingDesktopServices;

TEST(RecordingDesktopServices, AnswersBoxesFromTheScriptThenByDefault) {
    Desktop desktop;
    desktop.answerNext(MsgAnswer::No);
    EXPECT_EQ(plat::showMessage("KIV", "Delete?", MsgButtons::YesNo, MsgIcon::Question),
              MsgAnswer::No);
    // Unanswered boxes take their default button.
    EXPECT_EQ(plat::showMessage("KIV", "Again?", MsgButtons::YesNo), MsgAnswer::Yes);
    EXPECT_EQ(plat::showMessage("KIVDetail", "Done", MsgButtons::OK, MsgIcon::Information, "Own"),
              MsgAnswer::OK);

    const auto boxes = desktop.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Delete?");
    EXPECT_EQ(boxes[0].title, "KIV");  // the library's default caption
    EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes[0].answer, MsgAnswer::No);
    EXPECT_EQ(boxes[1].answer, MsgAnswer::Yes);
    EXPECT_EQ(boxes[2].title, "Own");
    EXPECT_EQ(boxes[2].icon, MsgIcon::Information);
}

TEST(RecordingDesktopServices, MenusPickScriptedEnabledEntriesOnly) {
    Desktop desktop;
    const std::vector<plat::MenuEntry> entries{{"Copy", true}, {"Action", false}, {"Zoom", true}};
    desktop.chooseNext("Zoom");
    desktop.chooseNext("Action");  // disabled: the menu is dismissed
    desktop.chooseNext("Missing");
    EXPECT_EQ(desktop.popupMenu(entries), 2);
    EXPECT_EQ(desktop.popupMenu(entries), -1);
    EXPECT_EQ(desktop.popupMenu(entries), -1);
    EXPECT_EQ(desktop.popupMenu(entries), -1);  // nothing scripted: dismissed

    ASSERT_EQ(desktop.events().size(), 4u);
    EXPECT_EQ(desktop.events()[0].choice, QString("Zoom"));
    EXPECT_FALSE(desktop.events()[1].choice.has_value());
    ASSERT_EQ(desktop.events()[0].entries.size(), 3u);
    EXPECT_FALSE(desktop.events()[0].entries[1].enabled);
}

TEST(RecordingDesktopServices, RecordsEverythingInOrderAndTellsTheListener) {
    Desktop desktop;
    std::vector<Desktop::Event::Kind> heard;
    desktop.setListener([&](const Desktop::Event& e) { heard.push_back(e.kind); });
    desktop.shellResultNext(2);

    desktop.clipboardClear();
    desktop.clipboardSetText("alert text");
    desktop.beep();
    EXPECT_EQ(desktop.shellOpen("open", "missing.doc", "a b", "/tmp", 1), 2);
    EXPECT_EQ(desktop.shellOpen("open", "https://example.org", "", "", 1), 42);  // default result
    desktop.setShellOpener([](auto&&...) { return 33L; });
    EXPECT_EQ(desktop.shellOpen("open", "x", "", "", 1), 33);

    using K = Desktop::Event::Kind;
    EXPECT_EQ(heard, (std::vector<K>{K::ClipboardClear, K::ClipboardSet, K::Beep, K::ShellOpen,
                                     K::ShellOpen, K::ShellOpen}));
    EXPECT_EQ(desktop.clipboardText(), "alert text");
    const auto& shell = desktop.events()[3];
    EXPECT_EQ(shell.file, "missing.doc");
    EXPECT_EQ(shell.parameters, "a b");
    EXPECT_EQ(shell.directory, "/tmp");
    EXPECT_EQ(shell.show, 1);
    EXPECT_EQ(shell.result, 2);
}

TEST(RecordingDesktopServices, FailingClipboardRaisesAndRecordsNothing) {
    Desktop desktop;
    desktop.failClipboard(521);
    try {
        desktop.clipboardSetText("x");
        FAIL() << "no error raised";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), 521);
    }
    EXPECT_TRUE(desktop.events().empty());
}

TEST(RecordingDesktopServices, InstallsItselfAndRestoresThePrevious) {
    Desktop outer;
    {
        Desktop inner;
        EXPECT_EQ(&plat::DesktopServices::current(), &inner);
    }
    EXPECT_EQ(&plat::DesktopServices::current(), &outer);
}
