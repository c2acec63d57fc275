// Actions (Launch, SQL, unknown type) and automation, started as a user or the panel would.
#include <QTest>

#include "ItemFixture.h"
#include "support/EmbeddedDatabase.h"

namespace {

const QString kSuccess = "The action was launched successfully.";
const QString kActionError = "An error occurred trying to perform the action.";

class ActionsTest : public ItemFixture {
  protected:
    // Starts from the full record, so title, texts and icon stay filled and only the action and
    // the alert's key vary. The defaults describe an ID alert, the type for which {ID} is replaced
    // by the key value.
    void setAction(const QString& type, const QString& text, const QString& alertType = "ID",
                   const QString& key = "1234") {
        kivdetail::AlertOutput r = fullRecord();
        r.sActionType = type;
        r.sActionText = text;
        r.sEventType = alertType;
        r.sKeyValue = key;
        item.SetAll(r);
    }
    void clickAction() { QTest::mouseClick(element("cmdAction"), Qt::LeftButton); }
};

// A command as stored in the alert, with the file and parameters that the shell must receive after
// the split and the replacement of {ID}.
struct LaunchCase {
    const char* command;
    const char* file;
    const char* parameters;
};

class LaunchSplitTest : public ActionsTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchSplitTest, OpensTheFilePartWithTheParameterPart) {
    setAction("Launch", QString::fromUtf8(GetParam().command));
    clickAction();
    // Must stop the test on a mismatch, since the lines below index the recorded events and boxes.
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::ShellOpen, Kind::MessageBox}));
    const auto& open = desktop.events()[0];
    EXPECT_EQ(open.operation, "Open");
    EXPECT_EQ(open.file, QString::fromUtf8(GetParam().file));
    EXPECT_EQ(open.parameters, QString::fromUtf8(GetParam().parameters));
    EXPECT_TRUE(open.directory.isEmpty());
    EXPECT_EQ(open.show, 1);
    const auto box = desktop.messageBoxes()[0];
    EXPECT_EQ(box.text, kSuccess);
    EXPECT_EQ(box.title, "Action launched");
    EXPECT_EQ(box.icon, plat::MsgIcon::None);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LaunchSplitTest,
    ::testing::Values(
        LaunchCase{"https://crm.example/member/{ID}", "https://crm.example/member/1234", ""},
        LaunchCase{"notepad.exe C:\\notes\\a b.txt", "notepad.exe", "C:\\notes\\a b.txt"},
        LaunchCase{"\"C:\\Program Files\\tool.exe\" -id {ID}", "C:\\Program Files\\tool.exe",
                   " -id 1234"},
        LaunchCase{"\"C:\\My Documents\\letter.doc\"", "C:\\My Documents\\letter.doc", ""},
        LaunchCase{"\"C:\\My Documents\\letter.doc", "", "\"C:\\My Documents\\letter.doc"},
        LaunchCase{"\"a\"b c", "a", "b c"}, LaunchCase{"\"\"", "\"\"", ""}));

// For Launch the key value goes in without quoting, and the placeholder is case-sensitive: {id}
// stays as text. With the alert type Invoice even {ID} stays, although a key of 77 is present.
TEST_F(ActionsTest, LaunchLeavesTheKeyValueAsItIsAndReplacesOnlyForIdAlerts) {
    setAction("Launch", "report.exe {ID} {id}", "ID", "O'Brien; rm -rf x");
    clickAction();
    EXPECT_EQ(desktop.events()[0].parameters, "O'Brien; rm -rf x {id}");
    desktop.clear();
    setAction("Launch", "report.exe {ID}", "Invoice", "77");
    clickAction();
    EXPECT_EQ(desktop.events()[0].parameters, "{ID}");
}

TEST_F(ActionsTest, FailedLaunchShowsTheLaunchErrorThenTheActionError) {
    // As with ShellExecute, results up to 32 are failures, so 32 tests the upper edge and 0 the
    // lower. Each code has its own wording in the first box.
    const std::vector<std::pair<long, QString>> cases = {{31, "No association for file extension"},
                                                         {0, "Unknown error"},
                                                         {2, "File not found"},
                                                         {32, "DLL not found"}};
    for (const auto& [code, text] : cases) {
        desktop.clear();
        kivdetail::AlertOutput r = fullRecord();
        // A negative number shows that the sequence number is printed with its sign, as #-1.
        r.lSeqn = -1;
        // The blanks around the command are trimmed before use: the message quotes "letter.xyz"
        // without them.
        r.sActionText = "  letter.xyz  ";
        item.SetAll(r);
        desktop.shellResultNext(code);
        clickAction();
        const auto boxes = desktop.messageBoxes();
        ASSERT_EQ(boxes.size(), 2u) << code;
        EXPECT_EQ(boxes[0].text, "Error when performing Launch action for alert #-1:  " + text +
                                     "\r\n\"letter.xyz\"");
        EXPECT_EQ(boxes[0].title, "KIVDetail");
        EXPECT_EQ(boxes[0].icon, plat::MsgIcon::Critical);
        EXPECT_EQ(boxes[1].text, kActionError);
        EXPECT_EQ(boxes[1].title, "Action error");
        EXPECT_EQ(boxes[1].icon, plat::MsgIcon::Exclamation);
    }
}

// The button is enabled by the action text alone, so a missing type is found only when the action
// runs. The first box names the cause and the second is the general action error that also follows
// a failed launch.
TEST_F(ActionsTest, UnknownActionTypeShowsTwoBoxes) {
    // An item whose ActionType was never set holds empty text there.
    item.setActionText("notepad.exe");
    // No SetAll runs here, so the elements are made visible explicitly before the click.
    item.setItemVisible(true);
    clickAction();
    EXPECT_EQ(desktop.messageTexts(),
              (std::vector<QString>{"Unknown ActionType value", kActionError}));
    EXPECT_EQ(desktop.messageBoxes()[0].title, "KIVDetail");
    EXPECT_EQ(desktop.messageBoxes()[0].icon, plat::MsgIcon::None);
}

// Throws where the recorder would return a result code, which takes the item down its path for
// unexpected errors instead of the one that words a shell result.
class FailingShell : public plat::RecordingDesktopServices {
  public:
    long shellOpen(const QString&, const QString&, const QString&, const QString&, int) override {
        throw plat::RuntimeError(5, "Invalid procedure call or argument");
    }
};

// Uses no fixture, because the desktop in place must be FailingShell. The report replaces the
// thrown text with "component failure", names PerformAction as the place and DoActionLaunch as the
// source, and the general action error still follows.
TEST(ActionsRaise, UnexpectedLaunchFailureIsRaisedAsComponentFailure) {
    FailingShell desktop;
    kivdetail::ctlAlertDetail item;
    item.setActionType("Launch");
    item.setActionText("notepad.exe");
    item.setItemVisible(true);
    QTest::mouseClick(item.findChild<QWidget*>("cmdAction"), Qt::LeftButton);
    EXPECT_EQ(desktop.messageTexts(),
              (std::vector<QString>{"ctlAlertDetail component failure\r\nin "
                                    "KIVDetail.ctlAlertDetail.PerformAction \r\nLine 110\r\n"
                                    "Source KIVDetail.ctlAlertDetail.DoActionLaunch",
                                    kActionError}));
}

// ran is the exact statement text the container must be handed for this sql, alert type and key.
struct SqlCase {
    const char* sql;
    const char* alertType;
    const char* key;
    const char* ran;
};

class SqlActionTest : public ActionsTest, public ::testing::WithParamInterface<SqlCase> {};

TEST_P(SqlActionTest, HandsTheStatementToTheContainer) {
    setAction("SQL", QString::fromUtf8(GetParam().sql), GetParam().alertType, GetParam().key);
    clickAction();
    ASSERT_EQ(container.calls.size(), 1u);
    EXPECT_EQ(container.calls[0].first, "DoActionSQL");
    EXPECT_EQ(container.calls[0].second, QString::fromUtf8(GetParam().ran));
    EXPECT_EQ(desktop.messageTexts(), std::vector<QString>{kSuccess});
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SqlActionTest,
    ::testing::Values(
        SqlCase{"UPDATE Name SET X='{ID}' WHERE ID='{ID}'", "ID", "1234",
                "UPDATE Name SET X='1234' WHERE ID='1234'"},
        SqlCase{"EXEC p '{id}', '{ID}'", "ID", "1234", "EXEC p '{id}', '1234'"},
        SqlCase{"DELETE FROM T WHERE ID='{ID}'", "ID", "12'; DROP TABLE T; --",
                "DELETE FROM T WHERE ID='12''; DROP TABLE T; --'"},
        SqlCase{"DELETE FROM T WHERE ID='{ID}'", "Invoice", "77", "DELETE FROM T WHERE ID='{ID}'"},
        // Outside quotes the key value is a string literal of its own.
        SqlCase{"DELETE FROM T WHERE ID={ID}", "ID", "1 or 1=1",
                "DELETE FROM T WHERE ID='1 or 1=1'"},
        // In a comment it cannot end the comment.
        SqlCase{"EXEC p '{ID}' /* for {ID} */", "ID", "x */ ; delete from dbo.Name; /*",
                "EXEC p 'x */ ; delete from dbo.Name; /*' /* for 'x * / ; delete "
                "from dbo.Name; / *' */"},
        SqlCase{"EXEC p -- {ID}\n", "ID", "x\ndelete from dbo.Name",
                "EXEC p -- 'x delete from dbo.Name'\n"}));

// Whatever the key value and wherever the administrator put {ID}, the engine runs no part of
// the value: the statement runs as written, or fails.
TEST_F(ActionsTest, SqlActionKeyValueNeverRunsOnTheEngine) {
    // The text checks above compare strings; this one lets a real engine parse the result, so a
    // wrong idea of how the engine reads comments or literals would show too.
    const test::EmbeddedDatabase db;
    // KEEP is the witness row. Each template at most sets UserId to itself, so the row can
    // disappear only if part of a key value was run as a statement.
    db.exec("insert into Users (UserId) values ('KEEP')");
    struct Case {
        const char* action;
        const char* key;
    };
    // Covers a block comment, a line comment with either kind of line break, a quoted literal, a
    // bare value and a bracketed name. Each key first tries to close the place it lands in and
    // then adds a delete.
    const Case cases[] = {
        {"update Users set UserId = UserId /* {ID} */", "x */ ; delete from dbo.Users; /*"},
        {"update Users set UserId = UserId -- {ID}", "x\n; delete from dbo.Users; --"},
        {"update Users set UserId = UserId -- {ID}", "x\r\n; delete from dbo.Users; --"},
        {"update Users set UserId = UserId where UserId = '{ID}'", "'; delete from dbo.Users; --"},
        {"update Users set UserId = UserId where UserId = {ID}", "0; delete from dbo.Users"},
        {"update Users set UserId = UserId where [{ID}] = 1", "a]=1; delete from dbo.Users; --"},
    };
    for (const Case& c : cases) {
        // The container's log grows over the loop, so it is emptied for calls[0] to be this case's
        // statement.
        container.calls.clear();
        setAction("SQL", QString::fromUtf8(c.action), "ID", QString::fromUtf8(c.key));
        clickAction();
        ASSERT_EQ(container.calls.size(), 1u);
        const QString sql = container.calls[0].second;
        try {
            db.exec(sql);
        } catch (const std::exception&) {
            // A statement that does not run is fine; one that runs the key value is not.
        }
        // Checked after each case and also when the statement failed, because an engine may have
        // run an earlier part of the text before reporting an error. The statement is printed to
        // identify the case.
        EXPECT_EQ(db.scalar("select count(*) from Users where UserId = 'KEEP'"), "1")
            << sql.toStdString();
    }
}

TEST_F(ActionsTest, SqlActionShowsTheBusyCursorWhileThePanelRunsIt) {
    // -1 is no real depth, so a hook that never ran fails the test instead of passing as 0.
    int depthWhileRunning = -1;
    container.whileRunningSQL = [&] { depthWhileRunning = desktop.busyCursorDepth(); };
    int depthAtBox = -1;
    desktop.setListener([&](const auto& e) {
        if (e.kind == Kind::MessageBox) depthAtBox = desktop.busyCursorDepth();
    });
    setAction("SQL", "UPDATE T SET A=1");
    clickAction();
    EXPECT_EQ(depthWhileRunning, 1);
    EXPECT_EQ(depthAtBox, 0);  // the user answers the box with the normal cursor
    EXPECT_EQ(desktop.busyCursorDepth(), 0);
}

// With offersDoActionSQL off the container answers notSupported; with no container there is nobody
// to ask. In both cases the item goes on to the success box, so that box does not prove that a
// statement ran.
TEST_F(ActionsTest, SqlActionSucceedsEvenWithoutAContainerThatTakesIt) {
    container.offersDoActionSQL = false;
    setAction("SQL", "UPDATE T SET A=1");
    clickAction();
    EXPECT_EQ(desktop.messageTexts(), std::vector<QString>{kSuccess});
    desktop.clear();
    item.setContainer(nullptr);
    clickAction();
    EXPECT_EQ(desktop.messageTexts(), std::vector<QString>{kSuccess});
}

// The boxes and the menu an item shows belong to the window it sits in (the host's), also
// when the panel starts the work and no window is active.
TEST(ItemBoxes, BelongToTheWindowTheItemSitsIn) {
    plat::RecordingDesktopServices desktop;
    TestContainer container;
    QWidget host;
    // The item sits in an inner widget, so the owner expected below is the top-level window and
    // not the direct parent. Qt's parent chain deletes the item with host, which is declared last
    // and so goes before container and desktop.
    auto* item = new kivdetail::ctlAlertDetail(new QWidget(&host));
    item->setContainer(&container);
    host.show();
    kivdetail::AlertOutput r;
    r.sKeyword = "Unpaid";
    r.sDescription = "Invoice 77 is unpaid";
    r.sActionType = "SQL";
    r.sActionText = "UPDATE T SET A=1";
    // Two flags give two boxes from PerformAutomation: the zoom view and then the result of the
    // action.
    r.bAutoPopup = r.bAutoAction = true;
    item->SetAll(r);
    item->PerformAutomation();
    // The choice must be set before the click, since the menu is answered while the click is being
    // handled.
    desktop.chooseNext("Perform &action");
    QTest::mouseClick(item->findChild<QWidget*>("cmdAction"), Qt::RightButton);
    const auto& events = desktop.events();
    ASSERT_EQ(events.size(), 4u);  // zoom, success; menu, success
    for (const auto& e : events) EXPECT_EQ(e.owner, &host);
}

// Automation ---------------------------------------------------------------------------------

TEST_F(ActionsTest, AutomationCopiesZoomsActsAndBeepsInThatOrder) {
    kivdetail::AlertOutput r = fullRecord();
    r.bAutoClipboard = r.bAutoPopup = r.bAutoAction = r.bPlaySound = true;
    item.SetAll(r);
    // Stays null until the first box appears, so only the zoom box is sampled; the later boxes of
    // the failed launch do not overwrite it.
    QString clipboardDuringZoom;
    desktop.setListener([&](const auto& e) {
        if (e.kind == Kind::MessageBox && clipboardDuringZoom.isNull())
            clipboardDuringZoom = desktop.clipboardText();
    });
    // Result 2 makes the launch fail, which adds the launch error before the action error. The
    // beep still comes last, so a failed action does not end the automation.
    desktop.shellResultNext(2);
    item.PerformAutomation();

    EXPECT_EQ(clipboardDuringZoom, "INV-77");
    EXPECT_EQ(kinds(),
              (std::vector<Kind>{Kind::ClipboardClear, Kind::ClipboardSet, Kind::MessageBox,
                                 Kind::ShellOpen, Kind::MessageBox, Kind::MessageBox, Kind::Beep}));
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Invoice");
    EXPECT_EQ(desktop.messageBoxes()[2].text, kActionError);
    // Nothing is kept: a second call runs the same steps again.
    desktop.clear();
    item.PerformAutomation();
    // Clear, set, zoom, shell open, success box and beep: one box fewer than in the failing run.
    EXPECT_EQ(kinds().size(), 6u);  // this time the launch succeeds
}

TEST_F(ActionsTest, AutomationDoesOnlyWhatItsFlagsAsk) {
    item.SetAll(fullRecord());
    item.PerformAutomation();
    EXPECT_TRUE(desktop.events().empty());

    item.setPlaySound(true);
    item.PerformAutomation();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Beep});

    // Empty texts: the clipboard is emptied, the action does nothing.
    desktop.clear();
    desktop.clipboardSetText("old");
    item.ClearAll();
    item.setPlaySound(false);
    item.setAutoClipboard(true);
    item.setAutoAction(true);
    // Drops whatever the preparation itself has logged, so that only the automation is compared.
    desktop.clear();
    item.PerformAutomation();
    // The copy is carried out even with nothing to copy. The empty action shows no box at all, not
    // even the one for an unknown type, so the action text is looked at before the type.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ClipboardClear, Kind::ClipboardSet}));
    EXPECT_TRUE(desktop.clipboardText().isEmpty());
}

}  // namespace
