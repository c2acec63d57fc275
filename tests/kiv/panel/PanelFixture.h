/*
 * Gives each test its own embedded database, recording host and recording desktop services, with
 * helpers that write alert rules and start panels that read them. SetUp resets the state shared
 * through modSubroutines and points the host's values at the new database. Rules go in through a
 * separate admin connection, normally before start(). One added or changed while a panel runs
 * shows only when the rules run again, as after notice() with another ID or with "1". TearDown
 * ends the panels before the connections.
 */
#pragma once
// A panel on a fresh embedded database, driven by a small test host that answers GetValue from
// a map and records the events the panel raises.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "kiv/data/modSubroutines.h"
#include "kiv/panel/IconPictureBox.h"
#include "kiv/panel/PanelSession.h"
#include "kiv/panel/UpDownControl.h"
#include "kiv/panel/ctlKIV.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/XtenderEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"
#include "support/PanelElements.h"
#include "support/RecordingHost.h"

namespace paneltest {

using TestHost = test::RecordingHost;
using test::alertIcon;
using test::detail;
using test::fixedTextLabel;
using test::moreLabel;
using test::refreshButton;
using test::scrollAlerts;

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Module state outlives a single test, so it is reset before any panel can read settings
        // left by the previous one.
        modSubroutines::ResetModuleState();
        db.acknowledgeHostChanges();
        // Version 10.6.15 lets several panels run side by side, so a test may call start() more
        // than once. The user "JSMITH_i" becomes the ID "JSMITH" in the panel.
        host.values = {
            {"lvSession.SQLHostName", db.dataSource()},
            {"lvSession.SQLDatabase", "IMIS"},
            {"lvSession.SQLUserId", "sa"},
            {"lvSession.SQLUserPassword", "secret"},
            {"lvSession.LevelSystem", "8"},
            {"lvSession.UserId", "JSMITH_i"},
            {"lvSession.CurrentId", "100"},
            {"lvSession.MasterVersion", "10.6.15"},
        };
        admin = plat::db::ConnectionFactory::create();
        admin->open(QStringLiteral("Provider=MSDASQL;Data Source=") + db.dataSource());
    }
    void TearDown() override {
        // Destroying a panel raises its close event on the host, so the panels go first, while
        // host and database are still there.
        panels.clear();
        admin->close();
        modSubroutines::ReleaseConnection();
    }

    // Runs SQL on a connection of its own (another server process ID than the panel's).
    void sql(const QString& text) { admin->execute(text); }
    // The criteria become a quoted literal through SqlText. The group is pasted in as an SQL
    // expression, so callers bring their own quotes, as in "'WEB'", or pass NULL.
    void addRule(const QString& criteria, const QString& type = QStringLiteral("SQL"),
                 int enabled = 1, const QString& group = QStringLiteral("''")) {
        sql(QStringLiteral(
                "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                "ALERT_TYPE, ALERT_ID, RuleGroup) values (%1, %2, 'rule', '%3', 'A', %4)")
                .arg(modSubroutines::SqlText(criteria))
                .arg(enabled)
                .arg(type, group));
    }
    // A rule returning `n` alerts K1..Kn with the given rank expression over i.
    void addCountingRule(int n, const QString& extraColumns = QString()) {
        // The recursion counts i from 1 to n. Extra columns are pasted right after RANK, so they
        // must begin with a comma, and they may use i. The first row does not depend on n, so even
        // 0 would give K1.
        addRule(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                               "where i < %1) select 'K' || i as KEYWORD, 'D' || i as DESCRIPTION, "
                               "i as RANK%2 from n")
                    .arg(n)
                    .arg(extraColumns));
    }

    // The sink is set before XtenderInit because start-up already reads host values and raises
    // events. The reference stays good while further panels are started, until the panel is taken
    // out of the vector.
    kiv::ctlKIV& start() {
        panels.push_back(std::make_unique<kiv::ctlKIV>());
        kiv::ctlKIV& p = *panels.back();
        p.setHostEventSink(&host);
        p.XtenderInit();
        return p;
    }
    // The new ID is put in the host's values first, since the panel asks the host for it. An arg1
    // of "1" forces the rules to run even for the same ID.
    void notice(kiv::ctlKIV& p, const QString& id, const QString& arg1 = QString()) {
        host.values["lvSession.CurrentId"] = id;
        p.NotifyListener(QStringLiteral("nNewId"), arg1, {}, {}, {});
    }
    static QStringList keywords(const kiv::ctlKIV& p) {
        QStringList k;
        for (int i = 0; i < p.alertCount(); ++i) k << p.alert(i).sKeyword;
        return k;
    }
    // Looks at the five places of the page, whereas keywords() lists the stored alerts: with seven
    // alerts this gives at most five.
    static QStringList shownKeywords(const kiv::ctlKIV& p) {
        QStringList k;
        for (int i = 0; i < 5; ++i)
            if (detail(p, i)->Visible()) k << detail(p, i)->Keyword();
        return k;
    }
    std::vector<QString> boxes() const { return desk.messageTexts(); }
    // Every box's text, one a line, for a failure's message.
    std::string allBoxes() const {
        QString all;
        for (const QString& text : boxes()) all += text + QLatin1Char('\n');
        return all.toStdString();
    }

    plat::RecordingDesktopServices desk;
    test::EmbeddedDatabase db;
    std::unique_ptr<plat::db::Connection> admin;
    TestHost host;
    std::vector<std::unique_ptr<kiv::ctlKIV>> panels;  // destroyed before the host
};

}  // namespace paneltest
