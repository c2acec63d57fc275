// The panel's log, off by default and as an administrator switches it on with
// QT_LOGGING_RULES="kiv.*=true" (the same rule is set here: the environment was read when the
// application started): a refresh of the sample association logs each rule's time and rows, a
// lost connection logs the loss and the re-opening, and no message carries the password.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "kiv/data/modSubroutines.h"
#include "kiv/panel/ctlKIV.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/db/Connection.h"
#include "support/EmbeddedDatabase.h"
#include "support/RecordingHost.h"

namespace {

// Captures what the panel logs under kiv.* while it works on the sample association, and checks
// the lines for content, order and absence of this password. PanelLog loads the database and gives
// the host the session values, the password among them; start() then builds the panel and runs its
// first refresh. CapturedLog takes over Qt's message handler for as long as it lives, so where a
// test creates it decides which messages it sees. Handler, filter rules and captured lines are
// shared by the whole process, so only one CapturedLog may live at a time.
const QString kPassword = QStringLiteral("Zq7-unlikely-pw");

// Every message logged under a kiv.* category while it lives.
class CapturedLog {
  public:
    explicit CapturedLog(bool switchedOn = true)
        : previous_(qInstallMessageHandler(&CapturedLog::handle)) {
        // The list is static and still holds the lines of an earlier capture.
        lines().clear();
        if (switchedOn) QLoggingCategory::setFilterRules(QStringLiteral("kiv.*=true"));
    }
    // Both settings are process-wide and would otherwise reach the tests that follow.
    ~CapturedLog() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
    }
    // A copy would put the previous handler back on its own destruction, while the first object
    // was still capturing.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Static because Qt takes a plain function as handler, which has no object to store into.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
    // The pattern may match anywhere in a line, so callers anchor it with ^ to the category that
    // handle() puts in front.
    QStringList matching(const QString& pattern) const {
        return lines().filter(QRegularExpression(pattern));
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        const QString category = QString::fromLatin1(context.category);
        // Messages of other categories are dropped, not passed on to the previous handler.
        if (category.startsWith(QLatin1String("kiv.")))
            lines() << category + QStringLiteral(": ") + text;
    }
    QtMessageHandler previous_;
};

class PanelLog : public ::testing::Test {
  protected:
    void SetUp() override {
        modSubroutines::ResetModuleState();
        db.acknowledgeHostChanges();
        db.runScript(test::EmbeddedDatabase::sqlDirectory() +
                     QStringLiteral("/sample/sample_association.sql"));
        host.values = {
            {"lvSession.SQLHostName", db.dataSource()},
            {"lvSession.SQLDatabase", "IMIS"},
            {"lvSession.SQLUserId", "sa"},
            {"lvSession.SQLUserPassword", kPassword},
            {"lvSession.LevelSystem", "8"},
            {"lvSession.UserId", "JSMITH_i"},
            {"lvSession.CurrentId", "1001"},
            {"lvSession.MasterVersion", "10.6.15"},
        };
    }
    void TearDown() override {
        // The panel goes first, while the connection it works on still exists.
        panel.reset();
        modSubroutines::ReleaseConnection();
    }
    kiv::ctlKIV& start() {
        panel = std::make_unique<kiv::ctlKIV>();
        // The sink is set before XtenderInit, so that the session values can be read from the host
        // during initialisation.
        panel->setHostEventSink(&host);
        panel->XtenderInit();
        return *panel;
    }
    // Counts the rules expected to log a line, from the database itself, so the sample script can
    // gain or lose rules without a change here.
    int enabledRules() const {
        return db.scalar(QStringLiteral("select count(*) from dbo.tkiv_AlertDefinitions where "
                                        "ENABLED = 1 and RuleGroup = '' and ALERT_TYPE in "
                                        "('SQL', 'SQLSilent')"))
            .toInt();
    }
    void expectNoPassword(const CapturedLog& log) {
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
    }

    plat::RecordingDesktopServices desk;
    test::EmbeddedDatabase db;
    test::RecordingHost host;
    std::unique_ptr<kiv::ctlKIV> panel;
};

TEST_F(PanelLog, ARefreshLogsEachRulesTimeAndRows) {
    // Created before the panel, so that the opening of the connection is captured as well.
    CapturedLog log;
    kiv::ctlKIV& p = start();
    ASSERT_GT(p.alertCount(), 0);
    // Matches a line such as "kiv.rules: rule 12: 3.4 ms, 2 rows"; the closing $ rejects a line
    // with anything after the row count.
    const QStringList ruleLines =
        log.matching(QStringLiteral("^kiv\\.rules: rule \\d+: [0-9.]+ ms, \\d+ rows$"));
    EXPECT_EQ(ruleLines.size(), enabledRules()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(log.matching(QStringLiteral("^kiv\\.connection: connection opened")).isEmpty());
    expectNoPassword(log);
}

TEST_F(PanelLog, IsOffByDefault) {
    // Listens without setting a filter rule, so the categories keep their defaults. The alert
    // count then shows that a refresh did run and that the silence means something.
    const CapturedLog log(false);
    EXPECT_GT(start().alertCount(), 0);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(PanelLog, ALostConnectionLogsTheLossAndTheReopening) {
    kiv::ctlKIV& p = start();
    // Created after the first refresh, so that the original opening of the connection is not among
    // the lines.
    CapturedLog log;
    // Closing the shared connection behind the panel's back stands for the loss; the notification
    // then makes the panel need it again.
    modSubroutines::SharedConnectionIfOpen()->close();
    p.NotifyListener(QStringLiteral("nNewId"), QStringLiteral("1"), {}, {}, {});
    EXPECT_GT(p.alertCount(), 0) << "the refresh ran on the re-opened connection";
    const QStringList lost = log.matching(QStringLiteral("^kiv\\.connection: .*lost"));
    const QStringList reopened = log.matching(QStringLiteral("^kiv\\.connection: .*re-opened"));
    ASSERT_EQ(lost.size(), 1) << log.lines().join('\n').toStdString();
    ASSERT_EQ(reopened.size(), 1);
    // Each line occurs once, as asserted above, so comparing their positions proves that the loss
    // was logged first.
    EXPECT_LT(log.lines().indexOf(lost[0]), log.lines().indexOf(reopened[0]));
    for (const QString& text : desk.messageTexts())
        EXPECT_FALSE(text.contains("lost its connection")) << "re-opened without a word";
    expectNoPassword(log);
}

}  // namespace
