#include "ControlWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/DesktopServices.h"
#include "platform/RuntimeError.h"

namespace {

// A window holding one control; closing it destroys the control through the host first.
class ControlWindow : public QWidget {
  public:
    ControlWindow(QWidget& owner, std::function<void(QWidget*)> closing)
        : QWidget(&owner, Qt::Window), closing_(std::move(closing)) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (closing_) closing_(this);
        QWidget::closeEvent(event);
    }

  private:
    std::function<void(QWidget*)> closing_;
};

}  // namespace

const std::vector<ControlWindows::Entry>& ControlWindows::entries() {
    static const std::vector<Entry> list{
        {QStringLiteral("Alert &Editor"), QStringLiteral("KIV.ctlEditKIV"),
         QStringLiteral("Maintain the alert rules (needs the access keyword KIVEdit)")},
        {QStringLiteral("Icon &Preview"), QStringLiteral("KIV.ctlPreviewImages"),
         QStringLiteral("Page through the numbered icons to pick one for a rule")},
    };
    return list;
}

ControlWindows::ControlWindows(ControlHost& host, QWidget& owner)
    : QObject(&owner), host_(host), owner_(owner) {
    connect(&host_, &ControlHost::windowTitleChanged, this, &ControlWindows::showTitle);
}

ControlWindows::~ControlWindows() {
    closeAll();
}

void ControlWindows::addActions(QMenu& menu, QToolBar& toolBar) {
    for (const Entry& entry : entries()) {
        auto* action = new QAction(entry.caption, &owner_);
        action->setObjectName(QStringLiteral("act") + entry.classId.section(QLatin1Char('.'), 1));
        action->setToolTip(entry.toolTip);
        action->setStatusTip(entry.toolTip);
        const QString classId = entry.classId;
        connect(action, &QAction::triggered, this, [this, classId] { open(classId); });
        menu.addAction(action);
        toolBar.addAction(action);
    }
}

QWidget* ControlWindows::window(const QString& classId) const {
    for (const Open& o : open_)
        if (o.classId == classId && o.window && o.control) return o.window;
    return nullptr;
}

QWidget* ControlWindows::open(const QString& classId) {
    if (QWidget* existing = window(classId)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    auto* frame = new ControlWindow(owner_, [this](QWidget* w) { windowClosing(w); });
    frame->setWindowTitle(classId);
    QString why;
    plat::ActiveControl* control = host_.create(classId, frame, &why);
    if (!control) {
        delete frame;
        emit status(why);
        plat::showMessage(QStringLiteral("kiv-host"), why, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical);
        return nullptr;
    }
    control->move(0, 0);
    if (control->sizePolicy().expandingDirections() != 0) {
        // A control that grows with its window (the editor): the window starts at the
        // control's size and can be made larger, never smaller than the control allows.
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        frame->resize(control->size());
    } else {
        frame->setFixedSize(control->size());
    }
    open_.push_back({classId, frame, control, control});
    // However the control ends (CloseSelf, the host), its window goes with it.
    connect(control, &QObject::destroyed, this, &ControlWindows::controlGone);
    frame->show();
    emit status(QStringLiteral("Opened ") + classId);
    try {
        control->call(QStringLiteral("XtenderInit"));
    } catch (const plat::RuntimeError& e) {
        emit status(QStringLiteral("XtenderInit failed: ") + e.description());
    }
    return frame;
}

void ControlWindows::closeAll() {
    std::vector<QPointer<QWidget>> windows;
    for (const Open& o : open_) windows.push_back(o.window);
    for (const auto& w : windows)
        if (w) w->close();
    open_.clear();
    // Windows are deleted on close, later; a control still inside one goes now.
    for (const auto& w : windows) delete w.data();
}

void ControlWindows::showTitle(plat::ActiveControl* control, const QString& title) {
    for (const Open& o : open_)
        if (o.control == control && o.window) o.window->setWindowTitle(title);
}

void ControlWindows::controlGone(QObject* control) {
    // Raised from the widget's destructor: the guard still holds the object, which is no longer
    // a control, so the entry is found by address and the guard is not read. Close the windows
    // it left empty.
    std::vector<QPointer<QWidget>> empty;
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->controlObject != control) {
            ++it;
            continue;
        }
        empty.push_back(it->window);
        it = open_.erase(it);
    }
    for (const auto& w : empty)
        if (w) w->close();
}

void ControlWindows::windowClosing(QWidget* window) {
    QPointer<plat::ActiveControl> control;
    for (const Open& o : open_)
        if (o.window == window) control = o.control;
    // Its end may still raise events; the window goes once it returns.
    if (control) host_.destroy(control);
}
