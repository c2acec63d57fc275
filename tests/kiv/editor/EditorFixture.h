/*
 * Gives each editor test its own database, host and editor, with helpers to add rules, work the
 * form and read back the result. A test usually adds its rules, calls start(), then acts through
 * clickCell(), fill() or the editor's button handlers, and checks the table, list, form and
 * message boxes. form(), grid() and the helpers built on them reach into the editor, so they may
 * be used only after start(). Changes made through sql() once the editor runs stay out of its list
 * and form until it queries again.
 */
#pragma once
// A rule editor on a fresh embedded database, driven by a small test host that answers
// GetValue from a map and records the events the editor raises.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "kiv/data/modSubroutines.h"
#include "kiv/editor/EditorForm.h"
#include "kiv/editor/GridModel.h"
#include "kiv/editor/GridView.h"
#include "kiv/editor/LineBox.h"
#include "kiv/editor/TextBox.h"
#include "kiv/editor/ctlEditKIV.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/XtenderEvent.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"
#include "support/RecordingHost.h"

namespace editortest {

using TestHost = test::RecordingHost;

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The module state outlives a single test, so it is reset before the editor can pick up
        // what an earlier test left.
        modSubroutines::ResetModuleState();
        db.acknowledgeHostChanges();
        // The session values the editor can ask its host for. The server name is the embedded
        // database's data source, so the editor and admin work on the same tables.
        host.values = {
            {"lvSession.SQLHostName", db.dataSource()},
            {"lvSession.SQLDatabase", "IMIS"},
            {"lvSession.SQLUserId", "sa"},
            {"lvSession.SQLUserPassword", "secret"},
            {"lvSession.UserId", "sa"},
        };
        admin = plat::db::ConnectionFactory::create();
        admin->open(QStringLiteral("Provider=MSDASQL;Data Source=") + db.dataSource());
    }
    void TearDown() override {
        // The editor goes first, while the host and the connections it may use still exist. The
        // shared connection is released after its user is gone.
        editor.reset();
        admin->close();
        modSubroutines::ReleaseConnection();
    }

    // Runs SQL on a connection of its own, as another user of the database would.
    void sql(const QString& text) { admin->execute(text); }
    QString scalar(const QString& text) { return db.scalar(text); }
    int definitions() { return scalar("select count(*) from dbo.tkiv_AlertDefinitions").toInt(); }
    // Adds a definition and returns its SEQN.
    QString addDefinition(const QString& name, const QString& group = QString(),
                          const QString& description = QStringLiteral("a rule"), int enabled = 1,
                          const QString& criteria = QStringLiteral("select 1")) {
        // Texts go through SqlText() to become SQL literals, so names such as O'Brien can be
        // passed as they are. The type is fixed to SQL; a test that needs another sets it
        // afterwards.
        sql(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                           "ALERT_TYPE, ALERT_ID, RuleGroup) values (%1, %2, %3, 'SQL', %4, %5)")
                .arg(modSubroutines::SqlText(criteria))
                .arg(enabled)
                .arg(modSubroutines::SqlText(description), modSubroutines::SqlText(name),
                     modSubroutines::SqlText(group)));
        // Takes the highest SEQN as the new one, which holds as long as keys grow and nothing else
        // inserts in between.
        return scalar("select max(SEQN) from dbo.tkiv_AlertDefinitions");
    }
    void addUser(const QString& userId, const QString& keywords) {
        sql(QStringLiteral("insert into dbo.Users (UserId, AccessKeywords) values (%1, %2)")
                .arg(modSubroutines::SqlText(userId), modSubroutines::SqlText(keywords)));
    }

    // Rules meant for the first fill must be added before this call. Calling it again replaces the
    // editor with a new one on the same data.
    kiv::ctlEditKIV& start() {
        editor = std::make_unique<kiv::ctlEditKIV>();
        // Set before XtenderInit(), so the host can already answer when start-up asks for the
        // session values.
        editor->setHostEventSink(&host);
        editor->XtenderInit();
        return *editor;
    }
    kiv::EditorForm& form() { return editor->form(); }
    kiv::GridView& grid() { return *form().grdKIVResults; }

    // A user's click on a list cell.
    void clickCell(int row, int col) {
        // Row and column are set before the handler runs, because it works on the current cell. No
        // mouse event is sent.
        grid().setRow(row);
        grid().setCol(col);
        editor->grdKIVResults_Click();
    }
    // The texts of one list column, rows 1 and on.
    QStringList column(int col) {
        QStringList texts;
        // Starts at 1 to leave out the captions. A list with no rules still has one blank row and
        // so gives one empty text.
        for (int r = 1; r < grid().rows(); ++r) texts << grid().textMatrix(r, col);
        return texts;
    }
    // The form's fields: Seqn, name, description, enabled, type, criteria, rule group.
    QStringList formValues() {
        kiv::EditorForm& f = form();
        // A dash stands for neither option being checked, so that state cannot pass for Disable.
        return {f.lblSeqn->text(),
                f.txtName->text(),
                f.txtDescription->text(),
                f.optEnable->isChecked() ? "Enable" : (f.optDisable->isChecked() ? "Disable" : "-"),
                f.ComType->currentText(),
                f.txtCriteria->text(),
                f.txtRuleGroup->text()};
    }
    // Leaves the Seqn, type and enabled option as they are, so the next Save still inserts or
    // updates as before. A description or group not given is emptied, not kept.
    void fill(const QString& name, const QString& criteria, const QString& description = {},
              const QString& group = {}) {
        form().txtName->setText(name);
        form().txtCriteria->setText(criteria);
        form().txtDescription->setText(description);
        form().txtRuleGroup->setText(group);
    }
    // Gives the texts alone, in the order shown; title, icon and buttons are read from
    // desk.messageBoxes().
    std::vector<QString> boxes() const { return desk.messageTexts(); }

    plat::RecordingDesktopServices desk;
    test::EmbeddedDatabase db;
    std::unique_ptr<plat::db::Connection> admin;
    TestHost host;
    std::unique_ptr<kiv::ctlEditKIV> editor;  // destroyed before the host
};

}  // namespace editortest
