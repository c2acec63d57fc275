/*
 * Shows a control docked beside a record chooser and passes actions between the user and the host.
 * A chosen ID goes to the host's moveToRecord(), and the host's signals in turn change the dock's
 * title or take the dock away. openControl() fills dock_, which the title, close and destructor
 * code all consult. The order in which control, dock and window end matters throughout.
 */
#include "HostWindow.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/DesktopServices.h"
#include "platform/RuntimeError.h"

// Host and values are kept by reference. The host must outlive the window, because the destructor
// still calls it.
HostWindow::HostWindow(ControlHost& host, SessionValues& values, const QStringList& records)
    : host_(host), values_(values) {
    setWindowTitle(QStringLiteral("kiv-host"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* form = new QFormLayout();
    records_ = new QComboBox(central);
    records_->setObjectName(QStringLiteral("ComRecord"));
    records_->setEditable(true);
    records_->setInsertPolicy(QComboBox::InsertAtBottom);
    records_->setMinimumContentsLength(12);
    QStringList ids = records;
    const QString current = values_.get(SessionValues::kCurrentId);
    // The session's record is offered even when the list lacks it: records 7 and 9 with current 5
    // give 5, 7, 9, while current 9 leaves the list alone.
    if (!current.isEmpty() && !ids.contains(current)) ids.prepend(current);
    records_->addItems(ids);
    // Filling an empty combo box selects its first item. Setting the text afterwards shows the
    // session's record instead, or a blank field when there is none.
    records_->setCurrentText(current);
    form->addRow(QStringLiteral("Record ID:"), records_);
    layout->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("Choose or type a record ID and press Enter: the host moves to that "
                       "record and tells the control."),
        central);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    setCentralWidget(central);
    resize(520, 380);

    // The other controls, each in a window of its own with the same session values.
    windows_ = new ControlWindows(host_, *this);
    QMenu* controls = menuBar()->addMenu(QStringLiteral("&Controls"));
    controls->setObjectName(QStringLiteral("mnuControls"));
    QToolBar* toolBar = addToolBar(QStringLiteral("Controls"));
    toolBar->setObjectName(QStringLiteral("tbrControls"));
    windows_->addActions(*controls, *toolBar);
    connect(windows_, &ControlWindows::status, this,
            [this](const QString& text) { statusBar()->showMessage(text); });

    // textActivated comes only from the user's own choice, so setting the text in code does not
    // move the host.
    connect(records_, &QComboBox::textActivated, this, &HostWindow::chooseRecord);
    connect(&host_, &ControlHost::windowTitleChanged, this, &HostWindow::showTitle);
    connect(&host_, &ControlHost::closeAsked, this, &HostWindow::closeControl);
}

HostWindow::~HostWindow() {
    // Ending the controls can raise the host's signals; they must no longer reach the slots of a
    // window that is being torn down.
    disconnect(&host_, nullptr, this, nullptr);
    windows_->closeAll();
    if (dock_)
        if (auto* control = qobject_cast<plat::ActiveControl*>(dock_->widget()))
            host_.destroy(control);
}

bool HostWindow::openControl(const QString& classId) {
    dock_ = new QDockWidget(classId, this);
    // Without the closable feature the dock's title bar offers no close button, so the user cannot
    // hide the control there.
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    QString why;
    plat::ActiveControl* control = host_.create(classId, dock_, &why);
    if (!control) {
        // Deleting the dock also clears dock_, a QPointer, so that the other methods see that
        // nothing is docked.
        delete dock_;
        statusBar()->showMessage(why);
        plat::showMessage(QStringLiteral("kiv-host"), why, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical);
        return false;
    }
    // The size the control has after creation becomes its minimum, so that the dock layout cannot
    // squeeze it.
    control->setMinimumSize(control->size());
    dock_->setWidget(control);
    addDockWidget(Qt::RightDockWidgetArea, dock_);
    statusBar()->showMessage(QStringLiteral("Loaded ") + classId);
    // The call comes after docking because showTitle() recognises the control by the dock's
    // widget. A failure here is only reported: the control stays docked and the result is still
    // true.
    try {
        control->call(QStringLiteral("XtenderInit"));
    } catch (const plat::RuntimeError& e) {
        statusBar()->showMessage(QStringLiteral("XtenderInit failed: ") + e.description());
    }
    return true;
}

void HostWindow::chooseRecord(const QString& id) {
    statusBar()->showMessage(QStringLiteral("Record ") + id);
    // The error must end here, since Qt does not support exceptions that leave a slot.
    try {
        host_.moveToRecord(id);
    } catch (const plat::RuntimeError& e) {
        statusBar()->showMessage(QStringLiteral("NotifyListener failed: ") + e.description());
    }
}

void HostWindow::showTitle(plat::ActiveControl* control, const QString& title) {
    // The signal belongs to the host and carries the control it concerns, so a title is taken only
    // from the docked one.
    if (dock_ && dock_->widget() == control) dock_->setWindowTitle(title);
}

void HostWindow::closeControl(plat::ActiveControl* control) {
    statusBar()->showMessage(QStringLiteral("The control closed itself."));
    // The control is still running the code that raised CloseSelf, maybe inside a nested event
    // loop: destroy it only when that code has returned. A deferred delete waits for exactly
    // that, so a helper object's end carries the destruction.
    QPointer<plat::ActiveControl> target(control);
    // Not a child of the window, so that the window's own end does not set it off.
    auto* closer = new QObject();
    // With this window as the context, the connection goes when the window does, and the code
    // below cannot run on a dead window.
    connect(closer, &QObject::destroyed, this, [this, target] {
        if (!target) return;
        // The dock is looked up while the control still exists. The control is then destroyed
        // before the dock, its parent, so that the host ends it and not the dock's destructor. For
        // a control that is not docked here the pointer is null and the final delete does nothing.
        QDockWidget* dock = dock_ && dock_->widget() == target ? dock_.data() : nullptr;
        if (dock) dock->setWidget(nullptr);
        host_.destroy(target);
        delete dock;
    });
    closer->deleteLater();
}
