#include "frmRuleTest.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "kiv/data/modSubroutines.h"
#include "kiv/editor/EditorForm.h"
#include "kiv/editor/TextBox.h"
#include "kiv/icons/IconLibrary.h"
#include "kivdetail/item/ctlAlertDetail.h"

namespace kiv {

namespace {

QString shownValue(const plat::Value& v) {
    return v.isNull() ? QStringLiteral("NULL") : v.textOrEmpty();
}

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

void fillRow(QTableWidget* grid, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, c, item);
    }
}

}  // namespace

frmRuleTest::frmRuleTest(QWidget* owner, DraftSource draft, ConnectionSource connection)
    : plat::ActiveControl(owner), draft_(std::move(draft)), connection_(std::move(connection)) {
    setObjectName(QStringLiteral("frmRuleTest"));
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
    top->addWidget(lblRecordId);
    top->addWidget(txtRecordId_, 1);
    top->addWidget(cmdRun_);
    top->addWidget(cmdRunAll_);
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
    scroll->setFixedWidth(170);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    previewLayout_ = new QVBoxLayout(list);
    previewLayout_->setContentsMargins(2, 2, 2, 2);
    previewLayout_->setSpacing(0);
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

    lblElapsed_ = new QLabel(this);
    lblElapsed_->setObjectName(QStringLiteral("lblElapsed"));
    outer->addWidget(lblElapsed_);
    txtMessages_ = new QPlainTextEdit(this);
    txtMessages_->setObjectName(QStringLiteral("txtMessages"));
    txtMessages_->setReadOnly(true);
    txtMessages_->setMaximumHeight(90);
    outer->addWidget(txtMessages_);
}

frmRuleTest* frmRuleTest::openFor(QWidget& editor, const EditorForm& form,
                                  const QString& recordId) {
    auto* bench =
        editor.findChild<frmRuleTest*>(QStringLiteral("frmRuleTest"), Qt::FindDirectChildrenOnly);
    if (!bench)
        bench = new frmRuleTest(
            &editor, [&form] { return draftOf(form); },
            [] { return modSubroutines::OpenSharedConnection(); });
    bench->open(recordId, modSubroutines::sAuthID());
    return bench;
}

RuleDraft frmRuleTest::draftOf(const EditorForm& form) {
    RuleDraft draft;
    draft.lSeqn = form.lblSeqn->text().toInt();  // 0 for a rule not saved yet
    draft.sCriteria = form.txtCriteria->text();
    draft.sAlertType = form.ComType->currentText();
    draft.enabled = form.optEnable->isChecked();
    draft.ruleGroup = form.txtRuleGroup->text();
    return draft;
}

void frmRuleTest::open(const QString& recordId, const QString& authId) {
    authId_ = authId;
    txtRecordId_->setText(recordId);
    show();
    raise();
    activateWindow();
}

plat::db::Connection* frmRuleTest::connection() {
    plat::db::Connection* cn = connection_ ? connection_() : nullptr;
    if (!cn)
        txtMessages_->setPlainText(QStringLiteral("No open database connection: nothing was run."));
    return cn;
}

void frmRuleTest::cmdRun_Click() {
    plat::db::Connection* cn = connection();
    if (!cn) return;
    RuleBench bench(*cn);
    const RuleTestResult result = bench.test(draft_(), txtRecordId_->text(), authId_);
    showAlerts(result.alerts, result.pageText);
    showRows(result.rows);
    lblElapsed_->setText(QStringLiteral("Elapsed: %1 ms").arg(result.elapsedMs, 0, 'f', 1));
    showMessages(result.errors, result.warnings + result.placeholders);
}

void frmRuleTest::cmdRunAll_Click() {
    plat::db::Connection* cn = connection();
    if (!cn) return;
    RuleBench bench(*cn);
    QStringList errors;
    const std::vector<RuleTiming> timings = bench.testAll(txtRecordId_->text(), authId_, errors);
    showAlerts({}, QString());
    showTimings(timings);
    double total = 0;
    for (const RuleTiming& t : timings) total += t.elapsedMs;
    lblElapsed_->setText(
        QStringLiteral("Elapsed: %1 ms for %2 rules").arg(total, 0, 'f', 1).arg(timings.size()));
    showMessages(errors, {});
}

void frmRuleTest::showAlerts(const std::vector<kivdetail::AlertOutput>& alerts,
                             const QString& pageText) {
    // Gone at once, so that the new alerts alone answer to their names.
    for (kivdetail::ctlAlertDetail* item : detPreview_) delete item;
    detPreview_.clear();
    lblPage_->setText(pageText);
    for (size_t i = 0; i < alerts.size(); ++i) {
        auto* item = new kivdetail::ctlAlertDetail(previewLayout_->parentWidget());
        item->setObjectName(QStringLiteral("detPreview(%1)").arg(i));
        item->setFixedSize(144, 41);
        item->SetAll(alerts[i]);
        const int icon = alerts[i].iIcon;
        if (icon > 0 && icon <= IconLibrary::count()) item->setKIVImage(IconLibrary::picture(icon));
        // A preview is looked at, never used: no menu, zoom, copy or action.
        item->installEventFilter(this);
        for (QWidget* child : item->findChildren<QWidget*>()) child->installEventFilter(this);
        previewLayout_->insertWidget(static_cast<int>(i), item);
        detPreview_.push_back(item);
    }
}

void frmRuleTest::showRows(const std::vector<RowTrace>& rows) {
    QStringList columns{QStringLiteral("Source"), QStringLiteral("Result"),
                        QStringLiteral("Automation"), QStringLiteral("Conversion failures")};
    const int fixed = static_cast<int>(columns.size());
    for (const RowTrace& row : rows)
        for (const QString& name : row.columns)
            if (indexOf(columns, name) < 0) columns << name;
    grdRows_->clear();
    grdRows_->setColumnCount(static_cast<int>(columns.size()));
    grdRows_->setHorizontalHeaderLabels(columns);
    grdRows_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const RowTrace& row = rows[r];
        QStringList cells(columns.size());
        cells[0] = row.outputTable ? QStringLiteral("output table")
                                   : QStringLiteral("returned by rule %1").arg(row.lSeqn);
        cells[1] =
            row.accepted ? QStringLiteral("shown") : QStringLiteral("dropped: ") + row.dropReason;
        cells[2] = row.accepted ? automationOf(row.alert) : QString();
        cells[3] = row.failures.join(QStringLiteral("; "));
        for (int c = 0; c < row.columns.size(); ++c) {
            const int at = indexOf(columns, row.columns.at(c));
            if (at >= fixed) cells[at] = shownValue(row.values.at(c));
        }
        fillRow(grdRows_, r, cells);
    }
    grdRows_->resizeColumnsToContents();
}

void frmRuleTest::showTimings(const std::vector<RuleTiming>& timings) {
    const QStringList columns{QStringLiteral("SEQN"), QStringLiteral("Description"),
                              QStringLiteral("Time (ms)"), QStringLiteral("Rows"),
                              QStringLiteral("Errors")};
    grdRows_->clear();
    grdRows_->setColumnCount(static_cast<int>(columns.size()));
    grdRows_->setHorizontalHeaderLabels(columns);
    grdRows_->setRowCount(static_cast<int>(timings.size()));
    for (int r = 0; r < static_cast<int>(timings.size()); ++r) {
        const RuleTiming& t = timings[r];
        fillRow(grdRows_, r,
                {QString::number(t.rule.lSeqn), t.rule.sDescription,
                 QString::number(t.elapsedMs, 'f', 1), QString::number(t.rows),
                 t.errors.join(QStringLiteral("; "))});
    }
    grdRows_->resizeColumnsToContents();
}

void frmRuleTest::showMessages(const QStringList& errors, const QStringList& warnings) {
    txtMessages_->setPlainText((warnings + errors).join(QLatin1Char('\n')));
}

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

plat::Value frmRuleTest::invoke(const QString&, std::vector<plat::Value>&, plat::CallKind) {
    throw plat::RuntimeError::notSupported();
}

}  // namespace kiv
