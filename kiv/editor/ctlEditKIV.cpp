/*
 * Lets an admitted user maintain alert rules in a database through a list and a form. Start-up
 * connects, works out the user and checks the access keyword; only then does the state become
 * Ready, which each list and button handler demands before it acts. The Seqn label ties the form
 * to the database: a number in it makes Save an update and allows Delete, while an empty one makes
 * Save an insert. Save and Delete refill the list afterwards, and work runs in numbered Procedure
 * steps, so a variable shared between steps starts with the value that suits a failed one.
 */
#include "ctlEditKIV.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "kiv/LibraryName.h"
#include "kiv/data/modSubroutines.h"
#include "kiv/editor/EditorForm.h"
#include "kiv/editor/GridView.h"
#include "kiv/editor/LineBox.h"
#include "kiv/editor/TextBox.h"
#include "kiv/keyboard/PaneSwitch.h"
#include "kiv/keyboard/TabNavigation.h"
#include "kiv/panel/PanelSession.h"
#include "kiv/rules/RuleStore.h"
#include "kiv/rulebench/frmRuleTest.h"
#include "platform/BlankTrim.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"
#include "platform/db/RowSet.h"

namespace kiv {

using plat::Procedure;
using plat::Value;
using plat::db::RowSet;

namespace {

const QString kAccessKeyword = QStringLiteral("KIVEdit");
const QString kMissingInformation = QStringLiteral("Missing Information");

QString procName(const char* name) {
    return QStringLiteral("KIV.ctlEditKIV.") + QString::fromLatin1(name);
}

// The list's columns: header, width in twips and alignment.
struct ListColumn {
    const char* header;
    int width;
    Qt::Alignment alignment;
};
// Entries stand in the order of ctlEditKIV::Column, because the grid code indexes this table with
// those values. A new column needs its entry at the same position, a larger kColumns and a cell
// written in PopulateGrid.
constexpr ListColumn kListColumns[ctlEditKIV::kColumns] = {
    {"", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"Seqn", 500, Qt::AlignRight | Qt::AlignVCenter},
    {"Alert Name", 1700, Qt::AlignLeft | Qt::AlignVCenter},
    {"Description", 2500, Qt::AlignLeft | Qt::AlignVCenter},
    {"Enabled", 600, Qt::AlignLeft | Qt::AlignVCenter},
    {"RuleGroup", 600, Qt::AlignLeft | Qt::AlignVCenter},
};

// The columns' widths and alignments; a width the user set stays.
void setUpColumns(GridView& grid) {
    for (int c = 0; c < ctlEditKIV::kColumns; ++c) {
        if (!grid.userSized(c)) grid.setColWidth(c, kListColumns[c].width);
        grid.setColAlignment(c, kListColumns[c].alignment);
    }
}

// A definition number as the list or the Seqn label holds it; none for anything else, so
// that no text but a number the database gave ever reaches a statement.
std::optional<qint64> seqnNumber(const QString& text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // The number must print back as the same text, so "12" passes while "+7" and "007" are refused
    // although both parse.
    if (!ok || QString::number(n) != text) return std::nullopt;
    return n;
}

plat::RuntimeError notANumber() {
    return plat::RuntimeError::typeMismatch();
}

// Follows an update or a delete in its batch: the count of rows it changed.
const QString kRowCountSql = QStringLiteral("\nselect @@rowcount");

// Whether the row set of a statement followed by kRowCountSql says it changed no row; false
// when the statement failed (and was reported). Closes the row set.
bool changedNothing(RowSet& rs) {
    // A closed row set means the statement failed, which is a different case from a count of 0:
    // callers tell the user that the rule is gone only for the latter. An empty row set does not
    // count as "changed nothing" either.
    if (!rs.isOpen()) return false;
    const bool nothing = !rs.eof() && rs.value(0).toInt32() == 0;
    rs.close();
    return nothing;
}

// A Save or a Delete found no rule with the form's number: someone else deleted it.
void noLongerExists(const QString& text) {
    plat::showMessage(kLibrary, text, plat::MsgButtons::OK, plat::MsgIcon::Information,
                      kMissingInformation);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and start-up

ctlEditKIV::ctlEditKIV(QWidget* parent) : plat::XtenderControl(parent) {
    Procedure proc(procName("UserControl_Initialize"));
    proc(100, [&] {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8.25);
        setFont(f);
        form_ = std::make_unique<EditorForm>(*this);
        setMinimumSize(EditorForm::designSize());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        form_->grdKIVResults->setCols(kColumns);
        form_->grdKIVResults->setRows(2);  // the header and one empty row
        setUpColumns(*form_->grdKIVResults);
    });
    // Key preview: Tab moves the focus among the text boxes by their tab indexes.
    proc(110, [&] {
        TabNavigation::enable(*this, QStringLiteral("KIV.ctlEditKIV"), ControlKind::TextBox);
        PaneSwitch::enable(*this);  // F6 leads out to the host's next pane
    });
    // The form is made inside a step, so it is still null here if that step failed before the
    // assignment; the connections below would then dereference a null pointer.
    if (!form_) return;
    connect(form_->grdKIVResults, &GridView::Click, this, &ctlEditKIV::grdKIVResults_Click);
    connect(form_->cmdSave, &QPushButton::clicked, this, &ctlEditKIV::cmdSave_Click);
    connect(form_->cmdNew, &QPushButton::clicked, this, &ctlEditKIV::cmdNew_Click);
    connect(form_->cmdDelete, &QPushButton::clicked, this, &ctlEditKIV::cmdDelete_Click);
    connect(form_->cmdCancel, &QPushButton::clicked, this, &ctlEditKIV::cmdCancel_Click);
    connect(form_->cmdTest, &QPushButton::clicked, this, &ctlEditKIV::cmdTest_Click);
}

// Defined here because the header only declares EditorForm, and the unique_ptr needs the complete
// type to delete it.
ctlEditKIV::~ctlEditKIV() = default;

void ctlEditKIV::resizeEvent(QResizeEvent* event) {
    plat::XtenderControl::resizeEvent(event);
    // A resize can arrive while there is no form, during construction or after the form could not
    // be made.
    if (form_) form_->arrange(size());
}

void ctlEditKIV::XtenderInit() {
    Procedure proc(procName("XtenderInit"));
    proc(100, [&] { SharedInitialize(); });
}

void ctlEditKIV::NotifyListener(const QString&, const QString&, const QString&, const QString&,
                                const QString&) {
    // The editor follows no record.
}

// The order of the steps matters: the login values are needed to connect, CalculateAuthID needs
// the database name from them, and IsAdmitted reads the ID that CalculateAuthID worked out. Either
// refusal disables the form, tells the user and asks the host to close the editor.
void ctlEditKIV::SharedInitialize() {
    Procedure proc(procName("SharedInitialize"));
    state_ = State::Starting;
    PanelSession::Login login = PanelSession::readLogin(
        proc, 100, [this](const QString& field) { return raiseGetValue(field); });
    QString userId;
    proc(140, [&] { userId = raiseGetValue(QStringLiteral("lvSession.UserId")); });
    proc(150, [&] { raiseSetWindowTitle(QStringLiteral("KIV Editor")); });

    const bool connected = PanelSession::connect(proc, 160, login, 1);
    if (!connected) {
        // Set before the message appears, so a click handled while it is open finds the editor not
        // ready and does nothing.
        state_ = State::Closed;
        proc(170, [&] { form_->setInputEnabled(false); });
        proc(180, [&] {
            plat::showMessage(kLibrary, QStringLiteral("KIV Editor is unable to connect to SQL."),
                              plat::MsgButtons::OK, plat::MsgIcon::None, QStringLiteral("Error"));
        });
        proc(190, [&] { raiseCloseSelf(); });
        return;
    }

    proc(200, [&] { modSubroutines::CalculateAuthID(userId, login.database); });
    // Starts as false so that an access check that fails with an error refuses the user just as a
    // missing keyword does.
    bool admitted = false;
    proc(210, [&] { admitted = IsAdmitted(); });
    if (!admitted) {
        state_ = State::Closed;
        proc(220, [&] { form_->setInputEnabled(false); });
        proc(230, [&] {
            plat::showMessage(
                kLibrary,
                QStringLiteral(
                    "You must have the access keyword KIVEdit to use the KIV Alert Editor."),
                plat::MsgButtons::OK, plat::MsgIcon::None, QStringLiteral("Access Denied"));
        });
        proc(240, [&] { raiseCloseSelf(); });
        return;
    }

    state_ = State::Ready;
    proc(250, [&] { form_->setInputEnabled(true); });
    proc(260, [&] { PopulateGrid(); });
    // The type box keeps its text: start-up fills the list of types, not the form.
    proc(270, [&] {
        QComboBox& types = *form_->ComType;
        // Adding the first item to an empty combo box selects it and overwrites the edit text, and
        // setCurrentIndex(-1) clears that text. It is therefore saved first and put back last. The
        // exact search keeps a repeated start-up from adding a type twice.
        const QString text = types.currentText();
        for (const QString& type : {QStringLiteral("SQL"), QStringLiteral("SQLSilent")})
            if (types.findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                types.addItem(type);
        types.setCurrentIndex(-1);
        types.setEditText(text);
    });
}

// The user ID "dbo" is admitted without a query. For any other ID the AccessKeywords text of its
// row in dbo.Users is searched for the keyword without regard to case; an empty text holds no
// keyword and so refuses.
bool ctlEditKIV::IsAdmitted() {
    const QString authId = modSubroutines::sAuthID();
    if (authId == QLatin1String("dbo")) return true;
    const QString keywords = modSubroutines::Exec_SQL_SP_String(
        QStringLiteral("select AccessKeywords from dbo.Users where UserId = ") +
            modSubroutines::SqlText(authId),
        QStringLiteral("Users"));
    return keywords.contains(kAccessKeyword, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// List and form

void ctlEditKIV::PopulateGrid() {
    Procedure proc(procName("PopulateGrid"), Procedure::Style::Raise);
    GridView& grid = *form_->grdKIVResults;
    // The list shows the fill once it is done, or as far as it got.
    struct Redraw {
        GridView& grid;
        // Runs also when a step raises out of PopulateGrid, so the grid cannot be left with
        // drawing switched off.
        ~Redraw() { grid.setRedraw(true); }
    } redraw{grid};

    proc(100, [&] {
        grid.setRedraw(false);
        grid.clear();
        grid.setRow(0);
        setUpColumns(grid);
    });
    proc(110, [&] {
        for (int c = ColSeqn; c < kColumns; ++c)
            grid.setTextMatrix(0, c, QString::fromLatin1(kListColumns[c].header));
    });
    RowSet rs;
    proc(120, [&] {
        rs = modSubroutines::FetchRS(RuleStore::kListSql);
    });
    proc(130, [&] {
        // Counts the data rows; row 0 is the header. The third record gets n = 3 and needs 4 grid
        // rows, so the grid grows by one before the cells are written.
        int n = 0;
        while (!rs.eof()) {
            ++n;
            grid.setRows(n + 1);
            grid.setRow(n);
            // A column that holds NULL shows as empty.
            const auto text = [&](int column) {
                return plat::trimBlanks(rs.value(column).textOrEmpty());
            };
            // A rule whose description is NULL or blank shows column 2 in double quotes instead:
            // with abc in that column the cell reads "abc", and the quotes tell it from a real
            // description.
            const QString description = text(4);
            const Value& enabled = rs.value(3);
            grid.setTextMatrix(n, ColSeqn, text(0));
            grid.setTextMatrix(n, ColAlertName, text(1));
            grid.setTextMatrix(n, ColDescription,
                               description.isEmpty() ? QLatin1Char('"') + text(2) + QLatin1Char('"')
                                                     : description);
            // Only a stored false shows "Disabled"; true and NULL both leave the cell empty.
            grid.setTextMatrix(
                n, ColEnabled,
                !enabled.isNull() && !enabled.toBool() ? QStringLiteral("Disabled") : QString());
            grid.setTextMatrix(n, ColRuleGroup, text(5));
            rs.moveNext();
        }
    });
    proc(140, [&] {
        rs.close();
        grid.setRedraw(true);
    });
}

void ctlEditKIV::PopulateData() {
    Procedure proc(procName("PopulateData"));
    GridView& grid = *form_->grdKIVResults;
    proc(100, [&] { grid.setCol(ColSeqn); });

    // Stays empty for the header row and for a row without a number, such as the blank one the
    // constructor makes. Text that is no number throws and leaves it empty too. In each case the
    // form is cleared below, so it never keeps showing a rule that is not the selected one.
    std::optional<qint64> seqn;
    proc(110, [&] {
        if (grid.rowSel() < 1 || grid.textMatrix(grid.row(), ColSeqn).isEmpty()) return;
        grid.setRow(grid.rowSel());
        seqn = seqnNumber(grid.textMatrix(grid.row(), ColSeqn));
        if (!seqn) throw notANumber();
    });
    if (!seqn) {
        proc(120, [&] { ClearInputFields(); });
        return;
    }

    RowSet rs;
    proc(130, [&] {
        rs = modSubroutines::FetchRS(RuleStore::readRuleSql(*seqn));
    });
    bool found = false;
    // If eof() itself fails, the form is left as it is. Only a read that worked and gave no row
    // counts as a rule that is gone, and that clears the form.
    if (!proc(140, [&] { found = !rs.eof(); })) return;
    if (!found) {
        proc(150, [&] { rs.close(); });
        proc(160, [&] { ClearInputFields(); });
        return;
    }
    // By position in the table's column order; values go in exactly as stored, and a NULL
    // column empties its field rather than leaving the previous definition's value there.
    EditorForm& f = *form_;
    // These positions belong to readRuleSql and differ from those of the list query: the name is
    // column 5 here but column 1 there. A change to either statement must be followed in its own
    // reader.
    proc(170, [&] { f.lblSeqn->setText(rs.value(0).textOrEmpty()); });
    proc(180, [&] { f.txtCriteria->setText(rs.value(1).textOrEmpty()); });
    proc(190, [&] {
        const Value& enabled = rs.value(2);
        if (!enabled.isNull() && enabled.toBool())
            f.optEnable->setChecked(true);
        else
            f.optDisable->setChecked(true);
    });
    proc(200, [&] { f.txtDescription->setText(rs.value(3).textOrEmpty()); });
    proc(210, [&] { f.typeText->setText(rs.value(4).textOrEmpty()); });
    proc(220, [&] { f.txtName->setText(rs.value(5).textOrEmpty()); });
    proc(230, [&] { f.txtRuleGroup->setText(rs.value(6).textOrEmpty()); });
    proc(240, [&] { rs.close(); });
}

void ctlEditKIV::ClearInputFields() {
    Procedure proc(procName("ClearInputFields"), Procedure::Style::Raise);
    EditorForm& f = *form_;
    // Emptying this label is what turns the next Save into an insert; with a number left in it,
    // Save would overwrite that rule with the new text.
    proc(100, [&] { f.lblSeqn->clear(); });
    proc(110, [&] { f.txtCriteria->setText(QString()); });
    proc(120, [&] { f.txtDescription->setText(QString()); });
    proc(130, [&] { f.txtName->clear(); });
    proc(140, [&] { f.txtRuleGroup->clear(); });
    // Selecting one option of the group clears the other.
    proc(150, [&] { f.optEnable->setChecked(true); });
    proc(160, [&] { f.ComType->setEditText(QStringLiteral("SQL")); });
}

void ctlEditKIV::grdKIVResults_Click() {
    if (state_ != State::Ready) return;
    // PopulateData runs under its own Procedure and reports its errors itself, so this outer one
    // stays silent.
    Procedure proc(procName("grdKIVResults_Click"), Procedure::Style::Silent);
    proc(100, [&] { PopulateData(); });
}

// ---------------------------------------------------------------------------------------------
// Save, New, Delete, Cancel

void ctlEditKIV::cmdSave_Click() {
    if (state_ != State::Ready) return;
    Procedure proc(procName("cmdSave_Click"));
    EditorForm& f = *form_;
    const auto missing = [](const QString& text) {
        plat::showMessage(kLibrary, text, plat::MsgButtons::OK, plat::MsgIcon::Information,
                          kMissingInformation);
    };
    // Both checks come before anything is read into the rule or sent, so a refused Save leaves the
    // form and the database untouched.
    if (f.txtName->text().isEmpty()) {
        proc(100, [&] { missing(QStringLiteral("Alert Name cannot be blank.")); });
        return;
    }
    if (f.txtCriteria->text().isEmpty()) {
        proc(110, [&] { missing(QStringLiteral("Criteria cannot be blank.")); });
        return;
    }

    RuleDefinition rule;
    // If the option cannot be read, the rule is saved as disabled rather than with an undefined
    // value.
    rule.enabled = false;
    proc(120, [&] { rule.enabled = f.optEnable->isChecked(); });
    rule.sCriteria = f.txtCriteria->text();
    rule.sDescription = f.txtDescription->text();
    rule.sName = f.txtName->text();
    rule.sAlertType = f.ComType->currentText();
    rule.sRuleGroup = f.txtRuleGroup->text();

    // With "12" in the label this updates rule 12 and returns; only an empty label goes on to the
    // insert below.
    if (!f.lblSeqn->text().isEmpty()) {
        const QString seqnText = f.lblSeqn->text();
        RowSet rs;
        proc(130, [&] {
            const std::optional<qint64> seqn = seqnNumber(seqnText);
            if (!seqn) throw notANumber();
            // The count query has to follow the update directly, because the next T-SQL statement
            // would reset @@rowcount.
            rs = modSubroutines::FetchRS(RuleStore::updateSql(*seqn, rule) + kRowCountSql);
        });
        // A failed update was reported by FetchRS; one that found no row is told here.
        bool gone = false;
        proc(140, [&] { gone = changedNothing(rs); });
        if (gone) {
            proc(150, [&] {
                noLongerExists(QStringLiteral("Alert SEQN ") + seqnText +
                               QStringLiteral(" no longer exists; it was not saved."));
            });
        }
        // Refilled whether or not a row was changed, so a rule someone else deleted disappears
        // from the list while the text the user wrote stays in the form.
        proc(160, [&] { PopulateGrid(); });
        return;
    }

    RowSet rs;
    proc(170, [&] {
        rs = modSubroutines::FetchRS(RuleStore::insertSql(rule));
    });
    // A failed insert was reported by FetchRS; the Seqn label then stays empty.
    proc(180, [&] {
        if (!rs.isOpen()) return;
        // The insert gives back the new number in column 0; with several rows the last one would
        // stay. Once it stands in the label, a second Save updates this rule instead of inserting
        // it again. After a failed insert the label is still empty, and the next Save tries the
        // insert anew.
        while (!rs.eof()) {
            f.lblSeqn->setText(rs.value(0).toText());
            rs.moveNext();
        }
    });
    proc(190, [&] {
        if (rs.isOpen()) rs.close();
    });
    proc(200, [&] { PopulateGrid(); });
}

void ctlEditKIV::cmdNew_Click() {
    if (state_ != State::Ready) return;
    Procedure proc(procName("cmdNew_Click"));
    proc(100, [&] { ClearInputFields(); });
}

void ctlEditKIV::cmdDelete_Click() {
    if (state_ != State::Ready) return;
    Procedure proc(procName("cmdDelete_Click"));
    EditorForm& f = *form_;
    // Copied once, before the question, so the number the user confirms is the one deleted even if
    // the label changes while the message is open. An empty label means the rule was never saved
    // and there is nothing to delete.
    const QString seqnText = f.lblSeqn->text();
    if (seqnText.isEmpty()) return;

    // Starts as No, so nothing is deleted if the question cannot be shown.
    plat::MsgAnswer answer = plat::MsgAnswer::No;
    proc(100, [&] {
        answer = plat::showMessage(kLibrary,
                                   QStringLiteral("Are you sure you want to delete Alert SEQN ") +
                                       seqnText + QStringLiteral("?"),
                                   plat::MsgButtons::YesNo, plat::MsgIcon::Question,
                                   QStringLiteral("Delete?"));
    });
    if (answer != plat::MsgAnswer::Yes) return;
    RowSet rs;
    proc(110, [&] {
        const std::optional<qint64> seqn = seqnNumber(seqnText);
        if (!seqn) throw notANumber();
        rs = modSubroutines::FetchRS(RuleStore::deleteSql(*seqn) + kRowCountSql);
    });
    // Someone else deleted it meanwhile: say so, refill the list and keep the form.
    bool gone = false;
    proc(120, [&] { gone = changedNothing(rs); });
    if (gone) {
        proc(130, [&] {
            noLongerExists(QStringLiteral("Alert SEQN ") + seqnText +
                           QStringLiteral(" no longer exists."));
        });
        proc(140, [&] { PopulateGrid(); });
        return;
    }
    proc(150, [&] { PopulateGrid(); });
    // Clearing empties the Seqn label as well, so a later Save inserts a new rule instead of
    // updating the deleted number.
    proc(160, [&] { ClearInputFields(); });
}

// Drops unsaved edits by reading the selected list row from the database again. Without a selected
// rule the form is emptied, as PopulateData does for a click.
void ctlEditKIV::cmdCancel_Click() {
    if (state_ != State::Ready) return;
    Procedure proc(procName("cmdCancel_Click"), Procedure::Style::Silent);
    proc(100, [&] { PopulateData(); });
}

void ctlEditKIV::cmdTest_Click() {
    if (state_ != State::Ready) return;
    // The bench shows its own errors; the record is read once, as the window opens, the rule
    // at each run.
    frmRuleTest::openFor(
        *this, [this] { return draft(); }, raiseGetValue(QStringLiteral("lvSession.CurrentId")));
}

// Reads the form alone and not the database, so a rule can be tested before it is saved. Unlike
// Save it does not refuse an empty criteria; the name and description are not passed on.
RuleDraft ctlEditKIV::draft() const {
    const EditorForm& f = *form_;
    RuleDraft d;
    d.lSeqn = f.lblSeqn->text().toInt();  // 0 for a rule not saved yet
    d.sCriteria = f.txtCriteria->text();
    d.sAlertType = f.ComType->currentText();
    d.enabled = f.optEnable->isChecked();
    d.ruleGroup = f.txtRuleGroup->text();
    return d;
}

}  // namespace kiv
