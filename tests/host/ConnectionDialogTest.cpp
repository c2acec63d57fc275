// kiv-host started from the desktop menu: no database named, so it asks in the connection
// dialog; the sample opens the panel; the choice is remembered without the password.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "host/ConnectionDialog.h"
#include "host/ControlHost.h"
#include "host/DesktopIdentity.h"
#include "host/EventLog.h"
#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/SessionValues.h"
#include "platform/RecordingDesktopServices.h"
#include "support/EmbeddedDatabase.h"

namespace {

// Found by its role instead of its caption, so the label may change.
QPushButton* openButton(QDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Carries out `steps` on the modal connection dialog once it shows.
template <class Steps>
void whenTheDialogShows(Steps steps) {
    // Has to be called before the dialog is opened: opening blocks the test in the dialog's own
    // event loop, and the timer fires inside that loop. The steps are copied into the timer, but
    // what they capture by reference must live until the dialog has closed.
    QTimer::singleShot(0, [steps] {
        auto* dialog = qobject_cast<ConnectionDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this callback, not the test; it keeps the steps from
        // running on a null dialog.
        ASSERT_TRUE(dialog) << "no connection dialog";
        steps(*dialog);
    });
}

const char* const kDesktopEntry = KIV_SOURCE_DIR "/host/desktop/norvale-kiv-host.desktop";

// A key of the desktop entry.
QString desktopEntry(const QString& key) {
    QFile entry(QString::fromUtf8(kDesktopEntry));
    EXPECT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // The "=" belongs to the match, so a longer key with the same beginning is not taken. The
    // first match wins, whatever its section; for "Icon=abc" the text from position 5 on, "abc",
    // is returned.
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n'))
        if (line.startsWith(key + '=')) return line.mid(key.size() + 1);
    return QString();
}

// The session values of the desktop entry's command line, as kiv-host's start makes them.
SessionValues menuEntryValues() {
    // Splitting at blanks fits only a command line without quoted arguments. The program's name
    // stays in front, where the options' parser gets it too.
    const QStringList arguments = desktopEntry("Exec").split(' ', Qt::SkipEmptyParts);
    EXPECT_FALSE(arguments.isEmpty());
    HostOptions options;
    QString error;
    EXPECT_TRUE(options.parse(arguments, &error)) << error.toStdString();
    SessionValues values;
    values.loadEnvironment();
    for (const QString& assignment : options.values) values.assign(assignment);
    return values;
}

// Gives each test its own settings file in a fresh directory, so that no choice remembered by one
// test or by the user's real program shows up in another.
class MenuStart : public ::testing::Test {
  protected:
    // The encryption choice travels in the process environment, which would otherwise carry it
    // into the next test.
    void TearDown() override { qunsetenv(DatabaseChoice::kEncryptionVariable); }

    plat::RecordingDesktopServices desktop;
    // Declared before the settings, whose path it supplies; being destroyed after them, it still
    // exists when they write their last changes.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("kiv-host.conf"), QSettings::IniFormat};
};

TEST_F(MenuStart, AsksForTheDatabaseAndTheSampleShowsThePanel) {
    test::EmbeddedDatabase sample;
    sample.acknowledgeHostChanges();
    // One enabled definition whose query yields exactly one row; the panel's count of 1 further
    // down rests on it.
    sample.exec(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, RuleGroup) values ('select ''Due'' as KEYWORD, ''sample'' as DESCRIPTION', "
        "1, 'due', 'SQL', 'Due', '')");
    SessionValues values = menuEntryValues();
    ASSERT_TRUE(DatabaseChoice::needed(values));

    bool sampleOffered = false;
    whenTheDialogShows([&](ConnectionDialog& dialog) {
        auto* option = dialog.findChild<QRadioButton*>("optSample");
        // Read before the click and checked after the dialog has closed, so a disabled option
        // shows up as a failure of its own.
        sampleOffered = option->isEnabled();
        QTest::mouseClick(option, Qt::LeftButton);
        QTest::mouseClick(openButton(dialog), Qt::LeftButton);
    });
    ASSERT_TRUE(askForDatabase(values, settings, sample.dataSource()));
    EXPECT_TRUE(sampleOffered);
    EXPECT_FALSE(DatabaseChoice::needed(values));

    values.set(SessionValues::kCurrentId, "1001");
    EventLog log;
    ControlHost host(values, log);
    HostWindow window(host, values, {});
    // Goes beyond the dialog: the values it filled in must be enough for the control to open and
    // read the sample.
    ASSERT_TRUE(window.openControl("KIV.ctlKIV"));
    ASSERT_TRUE(host.current());
    EXPECT_EQ(host.current()->get("AlertCount").toInt32(), 1);
    // The message is evaluated only when the expectation fails, so the first text is not asked for
    // while the list is empty.
    EXPECT_TRUE(desktop.messageBoxes().empty()) << desktop.messageTexts()[0].toStdString();
    EXPECT_EQ(DatabaseChoice::load(settings).kind, DatabaseChoice::Kind::Sample);
}

TEST_F(MenuStart, CancelOpensNothing) {
    SessionValues values;
    whenTheDialogShows([](ConnectionDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(askForDatabase(values, settings, QString()));
    EXPECT_TRUE(DatabaseChoice::needed(values));
    // QSettings creates its file only when something is written, so a missing file shows that
    // cancelling stored nothing.
    EXPECT_FALSE(QFile::exists(settings.fileName()));
}

TEST_F(MenuStart, AServerIsRememberedWithoutItsPassword) {
    SessionValues values;
    whenTheDialogShows([](ConnectionDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtServer"), "sql01");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtDatabase"), "IMIS");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtLogin"), "kiv");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtPassword"), "pa55-w0rd");
        // A fixed list ignores a text it does not hold, so a renamed entry would show up in the
        // check of the environment variable below.
        dialog.findChild<QComboBox*>("cboEncryption")->setCurrentText("require");
        QTest::mouseClick(openButton(dialog), Qt::LeftButton);
    });
    ASSERT_TRUE(askForDatabase(values, settings, QString()));
    EXPECT_EQ(values.get("lvSession.SQLHostName"), "sql01");
    EXPECT_EQ(values.get("lvSession.SQLDatabase"), "IMIS");
    EXPECT_EQ(values.get("lvSession.SQLUserId"), "kiv");
    EXPECT_EQ(values.get(SessionValues::kPassword), "pa55-w0rd");
    EXPECT_EQ(qEnvironmentVariable(DatabaseChoice::kEncryptionVariable), "require");

    // Read from the disk and not through the settings object, so the choice must have been written
    // out by now. Finding the server's name first proves that the file holds the choice; without
    // that, the missing password would prove nothing.
    QFile stored(settings.fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    EXPECT_TRUE(text.contains("sql01"));
    EXPECT_FALSE(text.contains("pa55-w0rd"));

    // The next start shows the same server, with the password to be typed again.
    ConnectionDialog next(DatabaseChoice::load(settings), QString());
    EXPECT_TRUE(next.findChild<QRadioButton*>("optServer")->isChecked());
    EXPECT_EQ(next.findChild<QLineEdit*>("txtLogin")->text(), "kiv");
    EXPECT_EQ(next.findChild<QComboBox*>("cboEncryption")->currentText(), "require");
    EXPECT_TRUE(next.findChild<QLineEdit*>("txtPassword")->text().isEmpty());
    // An empty password does not block opening; the server's name is enough.
    EXPECT_TRUE(openButton(next)->isEnabled());
}

TEST_F(MenuStart, OpenIsOfferedOnlyForADatabaseThatCanBeOpened) {
    // Opening for writing creates an empty file, which is closed again at the end of the
    // statement. The .db file counts as openable with no content at all, so the button does not
    // depend on what is inside.
    QFile(dir.filePath("members.db")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        DatabaseChoice::Kind kind;
        QString file;
        QString server;
        QString sample;
        bool openable;
    };
    // The sample's path is not created by this test, so a path that is not empty is enough to
    // offer it, while a file must exist and be a .db. A server name of two blanks counts as none.
    const Case cases[] = {
        {"the sample, when there is one", DatabaseChoice::Kind::Sample, {}, {}, "s.db", true},
        {"an existing .db file", DatabaseChoice::Kind::File, dir.filePath("members.db"), {}, {}, true},
        {"a missing file", DatabaseChoice::Kind::File, dir.filePath("gone.db"), {}, {}, false},
        {"a file that is no database", DatabaseChoice::Kind::File, dir.filePath("notes.txt"), {}, {}, false},
        {"a named server", DatabaseChoice::Kind::Server, {}, "sql01,1433", {}, true},
        {"a server without a name", DatabaseChoice::Kind::Server, {}, "  ", {}, false},
    };
    // Each case gets a new dialog that is never shown, so the button's state comes from the
    // constructor and not from typing.
    for (const Case& c : cases) {
        DatabaseChoice choice;
        choice.kind = c.kind;
        choice.file = c.file;
        choice.server = c.server;
        ConnectionDialog dialog(choice, c.sample);
        EXPECT_EQ(openButton(dialog)->isEnabled(), c.openable) << c.what;
    }

    // Without a sample the option is there but cannot be chosen, and a remembered sample
    // choice falls back to a file.
    ConnectionDialog dialog(DatabaseChoice{}, QString());
    EXPECT_FALSE(dialog.findChild<QRadioButton*>("optSample")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("optFile")->isChecked());
}

// Desktops match a window to its menu entry by these names: the entry's file name without its
// suffix under Wayland, StartupWMClass under X11. If they drift apart, the window loses its icon
// and its grouping.
TEST(DesktopIdentity, TheWindowIsKnownByItsMenuEntry) {
    // Comes first because the checks below read names and an icon held by the whole application.
    DesktopIdentity::apply();
    EXPECT_EQ(QFileInfo(QString::fromUtf8(kDesktopEntry)).completeBaseName(),
              QGuiApplication::desktopFileName());
    EXPECT_EQ(desktopEntry("Icon"), QGuiApplication::desktopFileName());
    EXPECT_EQ(desktopEntry("StartupWMClass"), QCoreApplication::applicationName());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32).isNull());
}

// Walks through three states of one directory tree: no sample at all, an installed one that is
// copied to the user's directory, and one in a build tree. Each state builds on the files the
// previous one left.
TEST(SampleDatabase, FoundInTheBuildTreeOrCopiedFromTheInstallationOnce) {
    QTemporaryDir root;
    const QDir top(root.path());
    const QString user = top.filePath("user");
    top.mkpath("usr/bin");
    EXPECT_TRUE(findSampleDatabase(top.filePath("usr/bin"), user).isEmpty());

    top.mkpath("usr/share/norvale/sample");
    QFile installed(top.filePath("usr/share/norvale/sample/norvale.db"));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    // The two texts differ so that the last read can tell the user's copy from a newly made one.
    installed.write("installed");
    installed.close();
    const QString copy = findSampleDatabase(top.filePath("usr/bin"), user);
    ASSERT_EQ(copy, QDir(user).filePath("sample/norvale.db"));
    QFile changed(copy);
    // Opening for writing empties the file, so only the new text is left; a second copying would
    // bring back "installed".
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));  // the user's copy is writable
    changed.write("changed by the user");
    changed.close();
    EXPECT_EQ(findSampleDatabase(top.filePath("usr/bin"), user), copy);
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), "changed by the user") << "the copy is made once";

    // In a build tree the sample lies beside bin. It is returned itself, not as a copy, although a
    // user's copy exists by now.
    top.mkpath("build/bin");
    top.mkpath("build/sample");
    QFile(top.filePath("build/sample/norvale.db")).open(QIODevice::WriteOnly);
    // The canonical path resolves symbolic links, which a temporary directory may contain, and is
    // empty for a missing file, so the sample is created before the comparison.
    EXPECT_EQ(findSampleDatabase(top.filePath("build/bin"), user),
              QFileInfo(top.filePath("build/sample/norvale.db")).canonicalFilePath());
}

}  // namespace
