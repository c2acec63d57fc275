// kiv-host's script mode end to end, on the tests' own control library (TestLib).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The password that a run gets by default, and the text that NeverPrintsThePassword looks for in
// both output streams.
const char* const kPassword = "s3cret-Pw#9";

// What one run of the host left behind. The raw output is kept beside the parsed events so that a
// test can search the text itself.
struct HostRun {
    int exitCode = -1;
    QByteArray out, err;
    QJsonArray events;
};

class HostScript : public ::testing::Test {
  protected:
    // Runs a script and collects the result. The exit code is left to the caller, since some
    // scripts are meant to fail, but the output must be valid JSON in either case. A null
    // passwordVariable leaves the environment variable unset.
    HostRun run(const QString& script, QStringList arguments = {},
                const QString& passwordVariable = QString::fromLatin1(kPassword)) {
        const QString path = dir.filePath("script.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();

        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A variable set on the machine that runs the tests would otherwise reach the host and
        // spoil the runs that count on having none.
        env.remove("KIV_SQL_PASSWORD");
        // The test is for null, not for empty: an empty but non-null string would still set the
        // variable.
        if (!passwordVariable.isNull()) env.insert("KIV_SQL_PASSWORD", passwordVariable);
        host.setProcessEnvironment(env);
        host.start(KIV_HOST_PATH, QStringList{"--script", path, "--dump"} + arguments);
        EXPECT_TRUE(host.waitForFinished(60000));
        HostRun r;
        r.exitCode = host.exitCode();
        r.out = host.readAllStandardOutput();
        r.err = host.readAllStandardError();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
        r.events = doc.object().value("events").toArray();
        return r;
    }

    // Returns the event of this kind that has nth others of its kind before it, or an empty
    // object. The count goes down only on a match, because the right side of && is not evaluated
    // otherwise: with nth 1 the first match lowers it to 0 and the second is returned.
    static QJsonObject ofKind(const QJsonArray& events, const QString& kind, int nth = 0) {
        for (const QJsonValue& e : events)
            if (e.toObject().value("event") == kind && nth-- == 0) return e.toObject();
        return {};
    }
    static QStringList kinds(const QJsonArray& events) {
        QStringList k;
        for (const QJsonValue& e : events) k << e.toObject().value("event").toString();
        return k;
    }

    QTemporaryDir dir;
};

const char* const kProbeScript = R"(# drives every kind of line once
value lvSession.CurrentId=1001
control TestLib.ctlProbe
init
dump
answer No
click cmdAsk
menu Copy
click lblCaption right
shell 7
click lblCaption double
key txtName A shift
set Caption=Hello   world
call Echo "a b" c
click detInner(0)/lblKeyword
record 1002
notify nNewId 1
call Fail
dump
call Quit
)";

TEST_F(HostScript, RecordsEveryHappeningInOrder) {
    const HostRun r = run(kProbeScript);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // In script order: init causes the first four, cmdAsk the box, the right click the menu and
    // the clipboard, the double click the beep and the shell call, Echo the result, and the inner
    // label a new title. "record" and "notify" each read the record once. The last CloseSelf is
    // raised by the probe's destructor. Typing and setting the caption leave no event.
    EXPECT_EQ(kinds(r.events),
              (QStringList{"GetValue", "GetValue", "SetWindowTitle", "RegisterForNotice", "Dump",
                           "MessageBox", "PopupMenu", "Clipboard", "Beep", "ShellOpen", "Result",
                           "SetWindowTitle", "GetValue", "GetValue", "Error", "Dump", "CloseSelf",
                           "CloseSelf"}));

    EXPECT_EQ(
        r.events[0].toObject(),
        (QJsonObject{{"event", "GetValue"}, {"field", "lvSession.CurrentId"}, {"value", "1001"}}));
    // The second value read is the password, which the log replaces by a mark that only says
    // whether there was one.
    EXPECT_EQ(r.events[1].toObject().value("value"), "(given)");
    EXPECT_EQ(r.events[2].toObject().value("title"), "Probe");
    EXPECT_EQ(r.events[3].toObject().value("notice"), "nNewId");
    EXPECT_EQ(r.events[5].toObject(), (QJsonObject{{"event", "MessageBox"},
                                                   {"text", "Proceed?"},
                                                   {"title", "TestLib"},
                                                   {"buttons", "YesNo"},
                                                   {"icon", "question"},
                                                   {"answer", "No"}}));
    const QJsonObject menu = r.events[6].toObject();
    EXPECT_EQ(menu.value("entries"),
              (QJsonArray{QJsonObject{{"caption", "Copy"}, {"enabled", true}},
                          QJsonObject{{"caption", "Open"}, {"enabled", false}}}));
    EXPECT_EQ(menu.value("choice"), "Copy");
    // The caption as it was at the time of the click, before "set" and "record" changed it.
    EXPECT_EQ(r.events[7].toObject(),
              (QJsonObject{{"event", "Clipboard"}, {"action", "set"}, {"text", "ID 1001"}}));
    EXPECT_EQ(r.events[9].toObject(), (QJsonObject{{"event", "ShellOpen"},
                                                   {"operation", "open"},
                                                   {"file", "https://example.org/probe"},
                                                   {"parameters", "--id \"1 2\""},
                                                   {"directory", ""},
                                                   {"show", 1},
                                                   {"result", 7}}));
    // The quotes in the script hold "a b" together as one argument, and Echo joins its two
    // arguments with a plus sign.
    EXPECT_EQ(r.events[10].toObject().value("value"), "a b+c");
    // The nested control called its container by name.
    EXPECT_EQ(r.events[11].toObject().value("title"), "pinged by inner");
    // Moving to another record delivered "nNewId", which read the new record.
    EXPECT_EQ(r.events[12].toObject().value("value"), "1002");
    // The error is recorded with its number and script line and does not stop the script: the
    // second dump follows it and the exit code is still 0.
    const QJsonObject error = r.events[14].toObject();
    EXPECT_EQ(error.value("number"), 5);
    EXPECT_EQ(error.value("line"), 18);
}

TEST_F(HostScript, DumpsPropertiesAndNamedElements) {
    const HostRun r = run(kProbeScript);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject first = ofKind(r.events, "Dump", 0);
    // The state right after init: the record is read and the password noticed, but no box has been
    // answered and nothing opened yet.
    EXPECT_EQ(
        first.value("properties"),
        (QJsonObject{
            {"Caption", "ID 1001"}, {"Answer", ""}, {"LastShell", 0}, {"PasswordGiven", true}}));
    const QJsonObject elements = first.value("elements").toObject();
    // A JSON object lists its keys in sorted order, with capitals first, so OptA leads although
    // the probe creates it late. The hidden label is listed too.
    EXPECT_EQ(QStringList(elements.keys()),
              (QStringList{"OptA", "cmdAsk", "detInner(0)", "detInner(0)/lblKeyword", "lblCaption",
                           "lblHidden", "sldLevel", "txtName"}));
    EXPECT_EQ(elements.value("lblCaption").toObject(),
              (QJsonObject{{"kind", "label"},
                           {"visible", true},
                           {"enabled", true},
                           {"text", "ID 1001"},
                           {"toolTip", "caption"},
                           {"geometry", QJsonArray{0, 0, 100, 20}}}));
    EXPECT_EQ(elements.value("lblHidden").toObject().value("visible"), false);
    EXPECT_EQ(elements.value("cmdAsk").toObject().value("kind"), "button");
    EXPECT_EQ(elements.value("sldLevel").toObject().value("value"), 3);
    EXPECT_EQ(elements.value("OptA").toObject().value("value"), true);
    const QJsonObject inner = elements.value("detInner(0)").toObject();
    EXPECT_EQ(inner.value("kind"), "control");
    EXPECT_EQ(inner.value("properties"), (QJsonObject{{"Keyword", "inner"}}));
    // Nested elements are placed relative to the dumped control.
    EXPECT_EQ(elements.value("detInner(0)/lblKeyword").toObject().value("geometry"),
              (QJsonArray{115, 10, 70, 20}));

    const QJsonObject last = ofKind(r.events, "Dump", 1);
    const QJsonObject props = last.value("properties").toObject();
    // "record 1002" replaced the caption given by "set", and the notice with argument 1 then added
    // the last word.
    EXPECT_EQ(props.value("Caption"), "ID 1002 forced");
    EXPECT_EQ(props.value("Answer"), "No");
    EXPECT_EQ(props.value("LastShell"), 7);
    EXPECT_EQ(last.value("elements").toObject().value("txtName").toObject().value("text"), "A");
}

// The three dumps follow the focus: to the field that is typed into, on to the slider with Tab,
// and back with Shift and Tab.
TEST_F(HostScript, KeysGoWhereAUserTypesAndTabMovesTheFocus) {
    const HostRun r =
        run("control TestLib.ctlProbe\nkey txtName A\ndump\nkey txtName Tab\ndump\n"
            "key sldLevel Tab shift\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ofKind(r.events, "Dump", 0).value("focus"), "txtName");
    EXPECT_EQ(ofKind(r.events, "Dump", 1).value("focus"), "sldLevel");
    EXPECT_EQ(ofKind(r.events, "Dump", 2).value("focus"), "txtName");
    // The key was sent without "shift", so it gives a small letter, and the later Tab keys added
    // nothing to the field.
    EXPECT_EQ(ofKind(r.events, "Dump", 2)["elements"].toObject()["txtName"].toObject()["text"],
              "a");
}

// The control is named by an argument here, so the script has no "control" line. Its ninth and
// last line is meant to fail, since lblNum(0) is no slider; the events recorded before it are
// still printed.
TEST_F(HostScript, HostsTheIconPreviewAndPagesItBySlideAndKeys) {
    const HostRun r =
        run("init\ndump\nkey sldPictureNum End\ndump\nslide sldPictureNum 45\ndump\n"
            "key sldPictureNum Tab\ndump\nslide lblNum(0) 2\n",
            {"--control", "KIV.ctlPreviewImages"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("line 9: slide takes a slider")) << r.err.constData();
    // The preview asks the host for nothing.
    EXPECT_EQ(kinds(r.events), (QStringList{"Dump", "Dump", "Dump", "Dump"}));
    auto element = [&](int dump, const QString& name) {
        return ofKind(r.events, "Dump", dump)["elements"].toObject()[name].toObject();
    };
    // What one cell of the page must show in one of the dumps. An icon of 0 with the text "-" is a
    // cell past the last icon.
    struct Cell {
        int dump;
        int cell;
        int icon;
        const char* text;
    };
    // A page has 15 cells, so page p starts at icon (p - 1) * 15 + 1. Page 1 shows 1 to 15 and
    // page 45 shows 661 to 675. Page 46 starts at 676, and as the icons end at 679 only its cells
    // 0 to 3 are filled.
    for (const Cell& c : {Cell{0, 0, 1, "1"}, Cell{0, 14, 15, "15"}, Cell{1, 0, 676, "676"},
                          Cell{1, 3, 679, "679"}, Cell{1, 4, 0, "-"}, Cell{1, 14, 0, "-"},
                          Cell{2, 0, 661, "661"}, Cell{2, 14, 675, "675"}}) {
        EXPECT_EQ(element(c.dump, QString("picThis(%1)").arg(c.cell))["value"], c.icon)
            << c.dump << " " << c.cell;
        EXPECT_EQ(element(c.dump, QString("lblNum(%1)").arg(c.cell))["text"], c.text)
            << c.dump << " " << c.cell;
    }
    EXPECT_EQ(element(0, "sldPictureNum")["kind"], "slider");
    EXPECT_EQ(element(0, "sldPictureNum")["value"], 1);
    EXPECT_EQ(element(1, "sldPictureNum")["value"], 46);
    // Tab neither moves the focus nor turns the page.
    EXPECT_EQ(ofKind(r.events, "Dump", 3)["focus"], "sldPictureNum");
    EXPECT_EQ(element(3, "sldPictureNum")["value"], 45);
}

TEST_F(HostScript, NeverPrintsThePassword) {
    const QString script = "control TestLib.ctlProbe\ninit\ndump\n";
    // The password comes in by each of three ways: the environment, a --value argument and a
    // "value" line of the script. The last two runs pass a null string for the variable, so their
    // own way is the only source.
    for (const HostRun& r :
         {run(script),
          run(script, {"--value", QString("lvSession.SQLUserPassword=") + kPassword}, {}),
          run("value lvSession.SQLUserPassword=" + QString(kPassword) + "\n" + script, {}, {})}) {
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // "(given)" proves that the password did reach the control; without that, its absence from
        // the output would prove nothing.
        EXPECT_EQ(ofKind(r.events, "GetValue", 1).value("value"), "(given)");
        EXPECT_FALSE(r.out.contains(kPassword));
        EXPECT_FALSE(r.err.contains(kPassword));
    }
    // The counterpart with no password at all, which shows that "(given)" depends on the value and
    // is not a fixed text.
    const HostRun none = run(script, {}, QString());
    EXPECT_EQ(ofKind(none.events, "GetValue", 1).value("value"), "(empty)");
    EXPECT_EQ(ofKind(none.events, "Dump").value("properties").toObject().value("PasswordGiven"),
              false);
}

TEST_F(HostScript, ScreenshotAndDefaultsOfAnUnscriptedHost) {
    const QString png = dir.filePath("probe.png");
    // No script lines answer the box: it takes its default; no shell line: 42 without opening.
    const HostRun r =
        run("control TestLib.ctlProbe\nclick cmdAsk\nclick lblCaption right\n"
            "click lblCaption double\n",
            {"--screenshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ofKind(r.events, "MessageBox").value("answer"), "Yes");
    // Without a "menu" line nothing is chosen, and the choice is recorded as null.
    EXPECT_TRUE(ofKind(r.events, "PopupMenu").value("choice").isNull());
    EXPECT_EQ(ofKind(r.events, "ShellOpen").value("result"), 42);
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The probe makes itself 200 wide, so the picture must be at least that wide to show all of
    // it.
    EXPECT_GE(image.width(), 200);
}

TEST_F(HostScript, StopsOnLinesItCannotCarryOut) {
    struct Case {
        const char* script;
        const char* complaint;
    };
    // A class that does not exist, an element that does not exist, an unknown word, and a line
    // that needs a control after Quit has closed it.
    for (const Case& c : {Case{"control TestLib.ctlMissing\ndump\n", "cannot create the class"},
                          Case{"control TestLib.ctlProbe\nclick cmdNothing\n", "no element named"},
                          Case{"control TestLib.ctlProbe\nfly away\n", "unknown line"},
                          Case{"control TestLib.ctlProbe\ncall Quit\ndump\n", "no open control"}}) {
        const HostRun r = run(c.script);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_TRUE(r.err.contains(c.complaint)) << r.err.constData();
        // In the first and the last script a dump is asked for at or after the failing line, and
        // none may be recorded.
        EXPECT_EQ(ofKind(r.events, "Dump"), QJsonObject()) << c.script;
    }
}

}  // namespace
