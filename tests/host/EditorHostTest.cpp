// The rule editor in kiv-host: the form lines of script mode and the grid dump, end to end on
// an embedded database, and the host window's own window for the editor beside the panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "host/ControlHost.h"
#include "host/EventLog.h"
#include "host/HostWindow.h"
#include "host/SessionValues.h"
#include "platform/RecordingDesktopServices.h"
#include "support/EmbeddedDatabase.h"

namespace {

// Each test gets its own database and its own directory. The script tests start kiv-host as a
// separate process that connects to this database through db.dataSource(), so what the editor
// saves there can be read back here with db.scalar.
class EditorHost : public ::testing::Test {
  protected:
    void SetUp() override {
        db.acknowledgeHostChanges();
        // The one rule that stands in the table before a test begins. SEQN is left to the
        // database: this row becomes 1, and the first rule a test saves becomes 2.
        db.exec(
            "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
            "ALERT_TYPE, ALERT_ID, RuleGroup) values ('select 1', 1, 'first', 'SQL', "
            "'First', '')");
    }
    // Each pair is "--value" and then name=value as one argument. The window test sets the same
    // three session values directly, since it runs the host's classes in its own process.
    QStringList sessionArguments() const {
        return {"--value", "lvSession.SQLHostName=" + db.dataSource(),
                "--value", "lvSession.SQLDatabase=IMIS",
                "--value", "lvSession.UserId=sa"};
    }
    // Runs one script on the editor and returns the "events" array of the JSON that the host
    // prints. The checks in here are EXPECT, because ASSERT cannot be used in a function that
    // returns a value. A host that fails therefore yields an empty array, and callers must ASSERT
    // the number of dumps before they index them.
    QJsonArray runScript(const QString& script) {
        const QString path = dir.filePath("editor.script");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        // Closing writes out what is still buffered; otherwise the host process could read a
        // script that is cut short.
        f.close();
        QProcess host;
        host.start(KIV_HOST_PATH,
                   QStringList{"--script", path, "--dump", "--control", "KIV.ctlEditKIV"} +
                       sessionArguments());
        EXPECT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
        return QJsonDocument::fromJson(host.readAllStandardOutput())
            .object()
            .value("events")
            .toArray();
    }
    // Keeps the order of the events, so d[0] belongs to the first "dump" line of the script, d[1]
    // to the second and so on.
    static std::vector<QJsonObject> dumps(const QJsonArray& events) {
        std::vector<QJsonObject> d;
        for (const QJsonValue& e : events)
            if (e.toObject().value("event") == "Dump") d.push_back(e.toObject());
        return d;
    }
    // A dump without such an element gives an empty object, whose values are undefined, so a wrong
    // name fails the comparison instead of crashing the test.
    static QJsonObject element(const QJsonObject& dump, const char* name) {
        return dump.value("elements").toObject().value(name).toObject();
    }

    test::EmbeddedDatabase db;
    QTemporaryDir dir;
};

// One session in three steps, each closed by a dump: a new rule is filled in and saved, then the
// header row of the list is clicked, then the row of the first rule. The second number of a grid
// click is the column, the first is the row.
TEST_F(EditorHost, ScriptTypesChoosesClicksCellsAndDumpsTheGrid) {
    const QJsonArray events = runScript(
        "init\n"
        "type txtName \"An alert name longer than twenty\"\n"
        "type txtCriteria \"select 'Due' as KEYWORD, 'it''s' as DESCRIPTION\"\n"
        "choose ComType SQLSilent\n"
        "choose OptEnabled(2)\n"
        "click cmdSave\n"
        "dump\n"
        "click grdKIVResults 0 2\n"
        "dump\n"
        "click grdKIVResults 1 2\n"
        "dump\n");
    const auto d = dumps(events);
    // The indexes d[0] to d[2] below rely on this count, so the test must end here when it is
    // wrong.
    ASSERT_EQ(d.size(), 3u) << QJsonDocument(events).toJson().constData();

    const QJsonObject grid = element(d[0], "grdKIVResults");
    EXPECT_EQ(grid.value("kind"), "grid");
    // The header is row 0 of the list, so two rules make three rows, and the selected row 2 is the
    // rule just saved.
    EXPECT_EQ(grid.value("rows"), 3);
    EXPECT_EQ(grid.value("row"), 2);
    // The typed name is cut to its first 20 characters, "An alert name longer". No description was
    // typed for the new rule, so its cell shows the criterion in double quotes, while the first
    // rule shows its own description. The Enabled column is blank for an enabled rule and has a
    // word only for a disabled one.
    EXPECT_EQ(
        grid.value("cells"),
        (QJsonArray{
            QJsonArray{"", "Seqn", "Alert Name", "Description", "Enabled", "RuleGroup"},
            QJsonArray{"", "1", "First", "first", "", ""},
            QJsonArray{"", "2", "An alert name longer",
                       "\"select 'Due' as KEYWORD, 'it''s' as DESCRIPTION\"", "Disabled", ""}}));
    EXPECT_EQ(element(d[0], "lblSeqn").value("text"), "2");
    // Reads the saved row itself, not the editor's view of it: the shortened name, the chosen
    // type, and 0 for OptEnabled(2).
    EXPECT_EQ(db.scalar("select ALERT_ID || '|' || ALERT_TYPE || '|' || ENABLED from "
                        "dbo.tkiv_AlertDefinitions where SEQN = 2"),
              "An alert name longer|SQLSilent|0");

    // The header row empties the form; a data row loads its definition.
    EXPECT_EQ(element(d[1], "txtName").value("text"), "");
    // The emptied form is back at the type SQL; the SQLSilent chosen for the saved rule does not
    // linger.
    EXPECT_EQ(element(d[1], "ComType").value("text"), "SQL");
    EXPECT_EQ(element(d[2], "grdKIVResults").value("row"), 1);
    EXPECT_EQ(element(d[2], "txtName").value("text"), "First");
    // The first rule was inserted with ENABLED 1, which turns on OptEnabled(1).
    EXPECT_EQ(element(d[2], "OptEnabled(1)").value("value"), true);
}

// Four lines that are well formed but do not fit their target: a choice the box does not offer, a
// row beyond the list, text typed into a button, and a cell click on a text field. The host has to
// end with exit code 2 and name the line. This starts the process itself because runScript expects
// exit code 0.
TEST_F(EditorHost, ScriptStopsOnFormLinesThatCannotApply) {
    for (const char* line : {"choose ComType Web", "click grdKIVResults 9 1", "type cmdSave text",
                             "click txtName 1 1"}) {
        const QString path = dir.filePath("bad.script");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("init\n") + line + "\n");
        f.close();
        QProcess host;
        host.start(KIV_HOST_PATH, QStringList{"--script", path, "--control", "KIV.ctlEditKIV"} +
                                      sessionArguments());
        ASSERT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 2) << line;
        EXPECT_TRUE(host.readAllStandardError().contains("line 2")) << line;
    }
}

// The recursion has no condition that ends it, and count(*) needs every row before it can return
// one, so the statement runs until it is cancelled. It holds no double quotes, which lets it stand
// inside a quoted script argument.
const char* const kNeverEnds =
    "with recursive c(x) as (select 1 union all select x + 1 from c) "
    "select count(*) as KEYWORD, 'never' as DESCRIPTION from c";

// The test bench under the watch, in script mode: a rule that never ends, typed into the
// editor and not saved, is cancelled by Escape, by Stop and by the time limit, each time with
// the editor's text kept; the bench then runs again.
TEST_F(EditorHost, BenchRunOfARuleThatNeverEndsIsCancelledAndTheEditorKeepsItsText) {
    // One way to cancel a run. An empty busyLine means that no user action is scripted and the
    // time limit has to do it.
    struct Way {
        const char* name;
        const char* busyLine;
    };
    for (const Way& way : {Way{"Escape", "busy key frmRuleTest Escape"},
                           Way{"Stop", "busy click frmRuleTest/cmdStop"},
                           Way{"time limit", ""}}) {
        SCOPED_TRACE(way.name);
        // The parameter stays in the database, which all three passes share. The time limit must
        // therefore come last, or it could end the Escape and Stop runs before the scripted action
        // does.
        if (!*way.busyLine) db.setParameter("PEVO.KIV.RuleTimeLimit", "1");
        // The busy line comes before the click on cmdRun, so it is already known when the run
        // begins. For the time limit it is just a blank line. Giving both texts to one arg call
        // fills the two places in a single pass, so nothing inside the rule is taken for a place
        // marker.
        const QJsonArray events = runScript(
            QStringLiteral("init\n"
                           "type txtName Unsaved\n"
                           "type txtCriteria \"%1\"\n"
                           "click cmdTest\n"
                           "%2\n"
                           "click frmRuleTest/cmdRun\n"
                           "dump\n")
                .arg(kNeverEnds, way.busyLine));
        const auto d = dumps(events);
        ASSERT_EQ(d.size(), 1u) << QJsonDocument(events).toJson().constData();
        EXPECT_TRUE(element(d[0], "frmRuleTest/txtMessages")
                        .value("text")
                        .toString()
                        .contains("cancelled"))
            << QJsonDocument(element(d[0], "frmRuleTest/txtMessages")).toJson().constData();
        EXPECT_EQ(element(d[0], "txtName").value("text"), "Unsaved");
        EXPECT_EQ(element(d[0], "txtCriteria").value("text"), kNeverEnds);
        // A rule gets its number when it is saved, so an empty number shows that testing the text
        // did not store it.
        EXPECT_EQ(element(d[0], "lblSeqn").value("text"), "") << "nothing was saved";
        // Stop off and Run on is the idle state of the bench: the cancelled run has really ended.
        EXPECT_EQ(element(d[0], "frmRuleTest/cmdStop").value("enabled"), false);
        EXPECT_EQ(element(d[0], "frmRuleTest/cmdRun").value("enabled"), true);
    }
}

// Three rules are in the table here: the one from SetUp, one that never ends and a quick one. A
// single scripted Escape cancels the rule that is running, and the others must still get their
// results.
TEST_F(EditorHost, BenchTestAllRulesGoesOnPastACancelledRuleAndNamesItsColumns) {
    // The rule becomes part of an SQL string literal, so each single quote in it is doubled:
    // 'never' turns into ''never''.
    db.exec(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                           "ALERT_TYPE, ALERT_ID, RuleGroup) values ('%1', 1, 'never ends', "
                           "'SQL', 'Runaway', '')")
                .arg(QString(kNeverEnds).replace("'", "''")));
    db.exec(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, RuleGroup) values ('select ''Q'' as KEYWORD, ''d'' as DESCRIPTION', 1, "
        "'quick', 'SQL', 'Quick', '')");
    const QJsonArray events = runScript(
        "init\n"
        "click cmdTest\n"
        "busy key frmRuleTest Escape\n"
        "click frmRuleTest/cmdRunAll\n"
        "dump\n");
    const auto d = dumps(events);
    ASSERT_EQ(d.size(), 1u) << QJsonDocument(events).toJson().constData();
    const QJsonObject grid = element(d[0], "frmRuleTest/grdRows");
    // This grid reports its headings apart from its cells, so all the rows counted below are
    // results, one for each of the three rules.
    EXPECT_EQ(grid.value("columns"),
              (QJsonArray{"SEQN", "Description", "Time", "Rows", "Errors"}));
    const QJsonArray rows = grid.value("cells").toArray();
    ASSERT_EQ(rows.size(), 3) << QJsonDocument(grid).toJson().constData();
    EXPECT_EQ(rows[0].toArray()[1], "never ends") << "the slowest first";
    EXPECT_TRUE(rows[0].toArray()[4].toString().contains("cancelled"));
    // Only the place of the slowest rule is certain. The other two are close in time, so the quick
    // one is found by its description, and it must have one row in column 3 and no error in column
    // 4.
    bool quickRan = false;
    for (const QJsonValue& row : rows)
        if (row.toArray()[1] == "quick")
            quickRan = row.toArray()[3] == "1" && row.toArray()[4] == "";
    EXPECT_TRUE(quickRan) << QJsonDocument(grid).toJson().constData();
    EXPECT_TRUE(element(d[0], "frmRuleTest/txtMessages").value("text").toString().contains(
        "cancelled"));
    // The editor's own list, whose header is its first row, names no columns of its own.
    EXPECT_FALSE(element(d[0], "grdKIVResults").contains("columns"));
}

// The editor opened from the host window's menu saves a rule that the docked panel shows after
// Refresh: both run on the host's one set of session values.
TEST_F(EditorHost, WindowOpensTheEditorBesideThePanelOnTheSameSession) {
    // The editor and the panel run inside the test process here, so message boxes are recorded in
    // this object and can be checked instead of waiting for a user.
    plat::RecordingDesktopServices desktop;
    SessionValues values;
    values.set("lvSession.SQLHostName", db.dataSource());
    values.set("lvSession.SQLDatabase", "IMIS");
    values.set("lvSession.UserId", "sa");
    values.set("lvSession.CurrentId", "1001");
    EventLog log;
    ControlHost host(values, log);
    HostWindow window(host, values, {});
    ASSERT_TRUE(window.openControl("KIV.ctlKIV"));
    plat::ActiveControl* panel = host.current();
    ASSERT_TRUE(panel);
    // The rule from SetUp raises no alert, so the 1 expected after Refresh can come only from the
    // rule saved in between.
    EXPECT_EQ(panel->get("AlertCount").toInt32(), 0);

    QAction* open = window.findChild<QAction*>("actctlEditKIV");
    ASSERT_TRUE(open);
    EXPECT_TRUE(window.menuBar()->actions().first()->menu()->actions().contains(open));
    open->trigger();
    QWidget* editorWindow = window.controlWindows().window("KIV.ctlEditKIV");
    ASSERT_TRUE(editorWindow);
    EXPECT_TRUE(editorWindow->isWindow());
    EXPECT_EQ(editorWindow->windowTitle(), "KIV Editor");
    // Choosing the menu entry again must lead to the window that is already open, not to a second
    // editor.
    open->trigger();
    EXPECT_EQ(window.controlWindows().window("KIV.ctlEditKIV"), editorWindow) << "one window";

    editorWindow->findChild<QLineEdit*>("txtName")->setText("Saved");
    // The text is set by property name, so the test needs only a QWidget and not the class of this
    // field.
    editorWindow->findChild<QWidget*>("txtCriteria")
        ->setProperty("text", "select 'Saved' as KEYWORD, 'from the editor' as DESCRIPTION");
    // The type box starts empty, and the panel runs only rules of a known type.
    auto* type = editorWindow->findChild<QComboBox*>("ComType");
    ASSERT_TRUE(type);
    // The index is looked up by text, so the test does not depend on the order of the types in the
    // box.
    type->setCurrentIndex(type->findText("SQL"));
    // The click runs by name and returns after the save, so the next line sees any message box
    // that the save raised.
    QMetaObject::invokeMethod(editorWindow->findChild<QPushButton*>("cmdSave"), "click");
    // The text after the check is evaluated only when the check fails, and then there is at least
    // one message to index.
    EXPECT_TRUE(desktop.messageBoxes().empty()) << desktop.messageTexts()[0].toStdString();

    QTest::mouseClick(panel->findChild<QPushButton*>("cmdRefresh"), Qt::LeftButton);
    EXPECT_EQ(panel->get("AlertCount").toInt32(), 1);

    // Closing the window ends the editor; the panel stays.
    QPointer<QWidget> closing(editorWindow);
    editorWindow->close();
    // No event loop runs in the test, so the deferred deletion that follows the close is delivered
    // by hand. The QPointer then becomes null by itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing);
    EXPECT_EQ(window.controlWindows().window("KIV.ctlEditKIV"), nullptr);
    EXPECT_EQ(host.current(), panel);
}

}  // namespace
