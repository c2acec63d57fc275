/*
 * Runs one rule, or all the rules of the panel, for a typed record ID and shows what came of it.
 * Both click handlers take the same path: refuse a second run, get a connection, copy the inputs,
 * keep a Running object alive around the call to RuleBench, then hand the result to the show
 * methods if the window still exists. Events are handled during a run, so running_ keeps runs from
 * nesting and a QPointer tells whether the window outlived the run. A single run and a run of all
 * rules share the grid, each clearing what the other left.
 */
#include "frmRuleTest.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "kiv/data/modSubroutines.h"
#include "kiv/icons/IconLibrary.h"
#include "kiv/runwatch/RuleRunWatch.h"
#include "kivdetail/item/ctlAlertDetail.h"

namespace kiv {

namespace {

// Keeps a database null apart from an empty text: the first shows as NULL, the second as an empty
// cell.
QString shownValue(const plat::Value& v) {
    return v.isNull() ? QStringLiteral("NULL") : v.textOrEmpty();
}

// The order is fixed, so an alert with bAutoClipboard and bPlaySound set gives "copy, beep"; one
// without flags gives an empty text.
QString automationOf(const kivdetail::AlertOutput& a) {
    QStringList flags;
    if (a.bAutoClipboard) flags << QStringLiteral("copy");
    if (a.bAutoPopup) flags << QStringLiteral("pop up");
    if (a.bAutoAction) flags << QStringLiteral("act");
    if (a.bPlaySound) flags << QStringLiteral("beep");
    return flags.join(QStringLiteral(", "));
}

// Column names match without regard to case, as the runner reads them.
int indexOf(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The row must exist already: callers set the row and column counts first, or the items would not
// be placed. The grid owns the items it takes, so nothing is deleted here.
void fillRow(QTableWidget* grid, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, c, item);
    }
}

}  // namespace

// While a run goes on: Run and Test all rules disabled, Stop enabled, and the rule watch on the
// run's connection.
class frmRuleTest::Running {
  public:
    Running(frmRuleTest& form, plat::db::Connection& connection) : form_(&form) {
        form.running_ = true;
        form.cmdRun_->setEnabled(false);
        form.cmdRunAll_->setEnabled(false);
        form.cmdStop_->setEnabled(true);
        // The time limit is read here, at the start of each run; without a source it is 0, no
        // limit. The watch sits in an optional so that the destructor can end it before it touches
        // the buttons.
        watch_.emplace(RuleRunWatch::of(connection), form.timeLimit_ ? form.timeLimit_() : 0,
                       form.cmdStop_);
    }
    ~Running() {
        // Ended before the window is looked at, so that the watch goes off even when the window is
        // gone.
        watch_.reset();
        // The window may have gone with its owner while events ran.
        if (!form_) return;
        // A run left by an exception comes through here too and leaves the window ready for the
        // next one.
        form_->running_ = false;
        form_->cmdStop_->setEnabled(false);
        form_->cmdRun_->setEnabled(true);
        form_->cmdRunAll_->setEnabled(true);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    // Turns null by itself when the form is destroyed, which a plain pointer would not.
    QPointer<frmRuleTest> form_;
    std::optional<RuleRunWatch> watch_;
};

// The sources are kept, not called: each run asks them anew and so sees the form's text, the
// connection and the limit of that moment.
frmRuleTest::frmRuleTest(QWidget* owner, DraftSource draft, ConnectionSource connection,
                         TimeLimitSource timeLimit)
    : plat::ActiveControl(owner),
      draft_(std::move(draft)),
      connection_(std::move(connection)),
      timeLimit_(std::move(timeLimit)) {
    setObjectName(QStringLiteral("frmRuleTest"));
    // Without this flag a widget with a parent is drawn inside it; with it the form is a window of
    // its own that its owner still deletes.
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Test the rule"));
    buildForm();
}

void frmRuleTest::buildForm() {
    resize(900, 480);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout();
    auto* lblRecordId = new QLabel(QStringLiteral("Record ID:"), this);
    lblRecordId->setObjectName(QStringLiteral("lblRecordId"));
    txtRecordId_ = new QLineEdit(this);
    txtRecordId_->setObjectName(QStringLiteral("txtRecordId"));
    lblRecordId->setBuddy(txtRecordId_);
    cmdRun_ = new QPushButton(QStringLiteral("Run"), this);
    cmdRun_->setObjectName(QStringLiteral("cmdRun"));
    cmdRunAll_ = new QPushButton(QStringLiteral("Test all rules"), this);
    cmdRunAll_->setObjectName(QStringLiteral("cmdRunAll"));
    // Stops the running rule, as Escape does; only while a run goes on.
    cmdStop_ = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    cmdStop_->setToolTip(QStringLiteral("Cancel the running rule (Escape)"));
    cmdStop_->setEnabled(false);
    top->addWidget(lblRecordId);
    top->addWidget(txtRecordId_, 1);
    top->addWidget(cmdRun_);
    top->addWidget(cmdRunAll_);
    top->addWidget(cmdStop_);
    outer->addLayout(top);
    connect(cmdRun_, &QPushButton::clicked, this, &frmRuleTest::cmdRun_Click);
    connect(cmdRunAll_, &QPushButton::clicked, this, &frmRuleTest::cmdRunAll_Click);
    connect(txtRecordId_, &QLineEdit::returnPressed, this, &frmRuleTest::cmdRun_Click);

    auto* middle = new QHBoxLayout();
    auto* alerts = new QVBoxLayout();
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName(QStringLiteral("lblPage"));
    alerts->addWidget(lblPage_);
    auto* scroll = new QScrollArea(this);
    // A preview of 144 and the two margins of 2 take 148 of this width; the other 22 are left for
    // the frame and the scroll bar.
    scroll->setFixedWidth(170);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    previewLayout_ = new QVBoxLayout(list);
    previewLayout_->setContentsMargins(2, 2, 2, 2);
    previewLayout_->setSpacing(0);
    // The stretch has to stay the last entry: showAlerts inserts the previews before it at 0, 1, 2
    // and so on, which keeps them packed at the top in rank order.
    previewLayout_->addStretch(1);
    scroll->setWidget(list);
    alerts->addWidget(scroll, 1);
    middle->addLayout(alerts);

    grdRows_ = new QTableWidget(this);
    grdRows_->setObjectName(QStringLiteral("grdRows"));
    grdRows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRows_->verticalHeader()->setVisible(false);
    middle->addWidget(grdRows_, 1);
    outer->addLayout(middle, 1);

    // The line under the grid: the time taken, with room beside it for more about the run.
    auto* status = new QHBoxLayout();
    status->setObjectName(QStringLiteral("statusLine"));
    lblElapsed_ = new QLabel(this);
    lblElapsed_->setObjectName(QStringLiteral("lblElapsed"));
    status->addWidget(lblElapsed_);
    // What the run did with the record's values: how many placeholders it bound and how many it
    // filled in as text, each one with its reason in the tooltip.
    lblPlaceholders_ = new QLabel(this);
    lblPlaceholders_->setObjectName(QStringLiteral("lblPlaceholders"));
    status->addWidget(lblPlaceholders_);
    status->addStretch(1);
    outer->addLayout(status);
    txtMessages_ = new QPlainTextEdit(this);
    txtMessages_->setObjectName(QStringLiteral("txtMessages"));
    txtMessages_->setReadOnly(true);
    txtMessages_->setMaximumHeight(90);
    outer->addWidget(txtMessages_);
}

// The window is found by its object name among the owner's direct children, so each owner gets one
// at most from here. When it exists already, the draft passed in is dropped and the first one
// stays in use; what that one refers to must therefore live as long as the window.
frmRuleTest* frmRuleTest::openFor(QWidget& owner, DraftSource draft, const QString& recordId) {
    auto* bench =
        owner.findChild<frmRuleTest*>(QStringLiteral("frmRuleTest"), Qt::FindDirectChildrenOnly);
    if (!bench)
        bench = new frmRuleTest(
            &owner, std::move(draft), [] { return modSubroutines::OpenSharedConnection(); },
            [] { return RuleRunWatch::ruleTimeLimit(); });
    // Done at every opening, not just the first, since it also renews the user that later runs are
    // for.
    bench->open(recordId, modSubroutines::sAuthID());
    return bench;
}

// Replaces what was typed in the record box, but starts no run and leaves earlier results in view.
void frmRuleTest::open(const QString& recordId, const QString& authId) {
    authId_ = authId;
    txtRecordId_->setText(recordId);
    show();
    raise();
    activateWindow();
}

// A source that was never set counts as no connection. The message replaces the whole text, and
// the caller has only to return.
plat::db::Connection* frmRuleTest::connection() {
    plat::db::Connection* cn = connection_ ? connection_() : nullptr;
    if (!cn)
        txtMessages_->setPlainText(QStringLiteral("No open database connection: nothing was run."));
    return cn;
}

void frmRuleTest::cmdRun_Click() {
    // Needed although Run is disabled meanwhile: Enter in the record box comes here as well, and
    // the box stays usable during a run.
    if (running_) return;
    plat::db::Connection* cn = connection();
    if (!cn) return;
    QPointer<frmRuleTest> self(this);
    // Copies: the window may go with its owner while events run.
    const RuleDraft draft = draft_();
    const QString id = txtRecordId_->text();
    const QString authId = authId_;
    // Declared outside the block, because it is shown after Running has ended.
    RuleTestResult result;
    {
        const Running running(*this, *cn);
        result = RuleBench(*cn).test(draft, id, authId);
    }
    // The window was deleted during the run, so no member may be touched any more and the result
    // is dropped.
    if (!self) return;
    showAlerts(result.alerts, result.pageText);
    showRows(result.rows);
    lblElapsed_->setText(QStringLiteral("Elapsed: ") + RuleBench::durationText(result.elapsedMs));
    showPlaceholders(result.placeholders);
    showMessages(result.errors, result.warnings);
}

// The draft is not asked for: the bench reads the rules itself, so text not saved yet plays no
// part.
void frmRuleTest::cmdRunAll_Click() {
    if (running_) return;
    plat::db::Connection* cn = connection();
    if (!cn) return;
    QPointer<frmRuleTest> self(this);
    const QString id = txtRecordId_->text();
    const QString authId = authId_;
    QStringList errors;
    std::vector<RuleTiming> timings;
    {
        const Running running(*this, *cn);
        timings = RuleBench(*cn).testAll(id, authId, errors);
    }
    if (!self) return;
    // Takes away the previews and the position text of an earlier single run; this one gives
    // timings and no alerts.
    showAlerts({}, QString());
    showTimings(timings);
    // Adds up the rules' own times, not the time between start and end: 1.5 ms and 2.25 ms show as
    // "3.75 ms for 2 rules".
    double total = 0;
    for (const RuleTiming& t : timings) total += t.elapsedMs;
    lblElapsed_->setText(QStringLiteral("Elapsed: %1 for %2 rules")
                             .arg(RuleBench::durationText(total))
                             .arg(timings.size()));
    for (const RuleTiming& t : timings)
        if (t.cancelled)
            errors << QStringLiteral("%1: %2").arg(RuleBench::ruleName(t.rule.lSeqn),
                                                   RuleBench::kCancelledText);
    showMessages(errors, {});
}

void frmRuleTest::showAlerts(const std::vector<kivdetail::AlertOutput>& alerts,
                             const QString& pageText) {
    // Gone at once, so that the new alerts alone answer to their names.
    for (kivdetail::ctlAlertDetail* item : detPreview_) delete item;
    // The list still holds the deleted pointers, which previews() would hand out and the next call
    // would delete again.
    detPreview_.clear();
    lblPage_->setText(pageText);
    for (size_t i = 0; i < alerts.size(); ++i) {
        auto* item = new kivdetail::ctlAlertDetail(previewLayout_->parentWidget());
        item->setObjectName(QStringLiteral("detPreview(%1)").arg(i));
        item->setFixedSize(144, 41);
        item->SetAll(alerts[i]);
        // Icon numbers count from 1. With 0, a negative number or one above the library's count,
        // the item is given no picture.
        const int icon = alerts[i].iIcon;
        if (icon > 0 && icon <= IconLibrary::count()) item->setKIVImage(IconLibrary::picture(icon));
        // A preview is looked at, never used: no menu, zoom, copy or action.
        item->installEventFilter(this);
        // A mouse event goes to the innermost widget first, so a filter on the item alone would
        // miss clicks on its children. This comes after SetAll so that children made there are
        // covered too.
        for (QWidget* child : item->findChildren<QWidget*>()) child->installEventFilter(this);
        previewLayout_->insertWidget(static_cast<int>(i), item);
        detPreview_.push_back(item);
    }
}

// Rows of different queries can have different columns, so the grid gets all of them: the fixed
// ones first, then each new name in the order met. A row with A and B and one with b and C add A,
// B and C.
void frmRuleTest::showRows(const std::vector<RowTrace>& rows) {
    QStringList columns{QStringLiteral("Source"), QStringLiteral("Result"),
                        QStringLiteral("Automation"), QStringLiteral("Conversion failures")};
    const int fixed = static_cast<int>(columns.size());
    for (const RowTrace& row : rows)
        for (const QString& name : row.columns)
            if (indexOf(columns, name) < 0) columns << name;
    // Clearing removes cells and headers but keeps the grid's size, so both counts are set anew
    // before any row is filled.
    grdRows_->clear();
    grdRows_->setColumnCount(static_cast<int>(columns.size()));
    grdRows_->setHorizontalHeaderLabels(columns);
    grdRows_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const RowTrace& row = rows[r];
        // One empty text for each column, so a column this row does not have stays blank instead
        // of showing NULL.
        QStringList cells(columns.size());
        cells[0] = row.outputTable ? QStringLiteral("output table")
                                   : QStringLiteral("returned by ") + RuleBench::ruleName(row.lSeqn);
        cells[1] =
            row.accepted ? QStringLiteral("shown") : QStringLiteral("dropped: ") + row.dropReason;
        // The flags of a dropped row are left out, as no alert comes of it.
        cells[2] = row.accepted ? automationOf(row.alert) : QString();
        cells[3] = row.failures.join(QStringLiteral("; "));
        for (int c = 0; c < row.columns.size(); ++c) {
            const int at = indexOf(columns, row.columns.at(c));
            // A data column named like a fixed one, such as Result, is found below index 4 and
            // skipped, so it cannot write over the bench's own text.
            if (at >= fixed) cells[at] = shownValue(row.values.at(c));
        }
        fillRow(grdRows_, r, cells);
    }
    grdRows_->resizeColumnsToContents();
}

// The rows keep the order they are given in, which the bench has already sorted by time.
void frmRuleTest::showTimings(const std::vector<RuleTiming>& timings) {
    const QStringList columns{QStringLiteral("SEQN"), QStringLiteral("Description"),
                              QStringLiteral("Time"), QStringLiteral("Rows"),
                              QStringLiteral("Errors")};
    grdRows_->clear();
    grdRows_->setColumnCount(static_cast<int>(columns.size()));
    grdRows_->setHorizontalHeaderLabels(columns);
    grdRows_->setRowCount(static_cast<int>(timings.size()));
    for (int r = 0; r < static_cast<int>(timings.size()); ++r) {
        const RuleTiming& t = timings[r];
        fillRow(grdRows_, r,
                {QString::number(t.rule.lSeqn), t.rule.sDescription,
                 RuleBench::durationText(t.elapsedMs), QString::number(t.rows),
                 t.errors.join(QStringLiteral("; "))});
    }
    grdRows_->resizeColumnsToContents();
}

// Goes by the wording of the lines: one that contains " bound as a parameter" counts as bound, any
// other as filled in. Three lines with one such give "1 bound, 2 filled in as text". The phrase
// must stay the same as in the lines RuleBench writes.
void frmRuleTest::showPlaceholders(const QStringList& placeholders) {
    const qsizetype bound =
        placeholders.filter(QStringLiteral(" bound as a parameter")).size();
    lblPlaceholders_->setText(
        placeholders.isEmpty()
            ? QString()
            : QStringLiteral("Placeholders: %1 bound, %2 filled in as text")
                  .arg(bound)
                  .arg(placeholders.size() - bound));
    lblPlaceholders_->setToolTip(placeholders.join(QLatin1Char('\n')));
}

// The whole text is replaced, so nothing of an earlier run remains. Warnings come first.
void frmRuleTest::showMessages(const QStringList& errors, const QStringList& warnings) {
    txtMessages_->setPlainText((warnings + errors).join(QLatin1Char('\n')));
}

// Returning true ends the event before the preview sees it. Everything else, painting included,
// goes on to the base class.
bool frmRuleTest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            return true;
        default:
            return plat::ActiveControl::eventFilter(watched, event);
    }
}

// Nothing can be called by name on this window: whatever the name, the call ends in an error.
plat::Value frmRuleTest::invoke(const QString&, std::vector<plat::Value>&, plat::CallKind) {
    throw plat::RuntimeError::notSupported();
}

}  // namespace kiv
