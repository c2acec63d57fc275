/*
 * Drives the scripted desktop that other tests use in place of a real one. Answers, menu choices
 * and shell results are queued beforehand, each is used up by one call, and calls beyond the
 * script fall back to a default or to the installed opener. Calls that succeed are appended to one
 * event list in order, so the tests act first and then compare that list. Creating the object
 * makes it the current DesktopServices, which is how the free function plat::showMessage reaches
 * it, and destroying it puts the previous one back.
 */
#include "platform/RecordingDesktopServices.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/RuntimeError.h"

using plat::MsgAnswer;
using plat::MsgButtons;
using plat::MsgIcon;
using Desktop = plat::RecordingDesktopServices;

TEST(RecordingDesktopServices, AnswersBoxesFromTheScriptThenByDefault) {
    Desktop desktop;
    // One scripted answer serves one box: it goes to "Delete?", and "Again?" already falls back to
    // the default of its buttons.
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
    // The result of popupMenu is a position in this full list with disabled entries counted, so
    // "Zoom" is 2 although it is the second entry that can be chosen.
    const std::vector<plat::MenuEntry> entries{{"Copy", true}, {"Action", false}, {"Zoom", true}};
    desktop.chooseNext("Zoom");
    desktop.chooseNext("Action");  // disabled: the menu is dismissed
    // A label that matches no entry still uses up its turn in the script and dismisses the menu,
    // which gives -1.
    desktop.chooseNext("Missing");
    EXPECT_EQ(desktop.popupMenu(entries), 2);
    EXPECT_EQ(desktop.popupMenu(entries), -1);
    EXPECT_EQ(desktop.popupMenu(entries), -1);
    EXPECT_EQ(desktop.popupMenu(entries), -1);  // nothing scripted: dismissed

    // Dismissed menus are recorded too. An empty choice tells them from a menu where something was
    // picked.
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

    desktop.clipboardClear();
    desktop.clipboardSetText("alert text");
    desktop.beep();
    desktop.shellOpen("open", "missing.doc", "a b", "/tmp", 1);

    using K = Desktop::Event::Kind;
    // The listener hears the same events in the same order as the list keeps them.
    EXPECT_EQ(heard, (std::vector<K>{K::ClipboardClear, K::ClipboardSet, K::Beep, K::ShellOpen}));
    ASSERT_EQ(desktop.events().size(), 4u);
    EXPECT_EQ(desktop.events()[1].text, "alert text");
    EXPECT_EQ(desktop.clipboardText(), "alert text");
    const auto& shell = desktop.events()[3];
    EXPECT_EQ(shell.operation, "open");
    EXPECT_EQ(shell.file, "missing.doc");
    EXPECT_EQ(shell.parameters, "a b");
    EXPECT_EQ(shell.directory, "/tmp");
    EXPECT_EQ(shell.show, 1);

    // Clearing the record and clearing the clipboard are separate operations, so the clipboard is
    // emptied by its own call before its text is checked.
    desktop.clear();
    EXPECT_TRUE(desktop.events().empty());
    desktop.clipboardClear();
    EXPECT_TRUE(desktop.clipboardText().isEmpty());
}

// The host's --open: a shell open really goes to the opener, with the caller's arguments, and
// its result is what the caller and the record get; a scripted result keeps the opener unused.
TEST(RecordingDesktopServices, ShellOpensReachTheOpenerUnlessScripted) {
    Desktop desktop;
    std::vector<QStringList> opened;
    desktop.setShellOpener([&](const QString& operation, const QString& file,
                               const QString& parameters, const QString& directory, int show) {
        opened.push_back({operation, file, parameters, directory, QString::number(show)});
        return 33L;
    });
    // The scripted 2 is taken by the first open, which leaves the opener untouched. With the
    // script used up, the second open reaches the opener and returns its 33.
    desktop.shellResultNext(2);
    EXPECT_EQ(desktop.shellOpen("open", "scripted.doc", "", "", 1), 2);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(desktop.shellOpen("print", "real.doc", "-x", "/home", 3), 33);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (QStringList{"print", "real.doc", "-x", "/home", "3"}));
    ASSERT_EQ(desktop.events().size(), 2u);
    EXPECT_EQ(desktop.events()[0].result, 2);
    EXPECT_EQ(desktop.events()[1].result, 33);
}

// Boxes and menus are recorded with the window of the innermost living owner; busy cursors and
// "let pending events run" are counted, and the hook runs inside each.
TEST(RecordingDesktopServices, RecordsOwnersBusyCursorsAndPendingEventRuns) {
    Desktop desktop;
    QWidget outerWindow;
    QWidget innerWindow;
    // The window is the parent and deletes the control, so the control needs no delete here.
    auto* control = new QWidget(&innerWindow);
    {
        // Owners nest by scope: while the inner one lives it wins, and when its block ends the
        // outer one counts again.
        const plat::BoxOwner outer(&outerWindow);
        plat::showMessage("KIV", "outer");
        {
            const plat::BoxOwner inner(control);
            desktop.popupMenu({{"Zoom", true}});
        }
        plat::showMessage("KIV", "outer again");
    }
    plat::showMessage("KIV", "nobody's");
    ASSERT_EQ(desktop.events().size(), 4u);
    EXPECT_EQ(desktop.events()[0].owner, &outerWindow);
    EXPECT_EQ(desktop.events()[1].owner, &innerWindow);  // the control's top-level window
    EXPECT_EQ(desktop.events()[2].owner, &outerWindow);
    EXPECT_EQ(desktop.events()[3].owner, nullptr);

    {
        // The depth follows the living objects, so it rises to 2 and falls back to 0 at the end of
        // the block. The count adds up the cursors ever shown and stays at 2.
        const plat::BusyCursor busy;
        const plat::BusyCursor nested;
        EXPECT_EQ(desktop.busyCursorDepth(), 2);
    }
    EXPECT_EQ(desktop.busyCursorDepth(), 0);
    EXPECT_EQ(desktop.busyCursorCount(), 2);

    int hooked = 0;
    desktop.setProcessEventsHook([&] { ++hooked; });
    desktop.processEvents();
    desktop.processEvents();
    EXPECT_EQ(desktop.processEventsCount(), 2);
    EXPECT_EQ(hooked, 2);
}

TEST(RecordingDesktopServices, FailingClipboardRaisesAndRecordsNothing) {
    Desktop desktop;
    // From here a clipboard write raises an error with the given number, and it does so without
    // leaving an event behind.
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
        // The inner desktop must be destroyed before the outer one for the restore to work, which
        // the nested block ensures.
        EXPECT_EQ(&plat::DesktopServices::current(), &inner);
    }
    EXPECT_EQ(&plat::DesktopServices::current(), &outer);
}
