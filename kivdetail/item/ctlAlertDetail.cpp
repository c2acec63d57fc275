#include "ctlAlertDetail.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QPushButton>

#include <algorithm>

#include "ActionType.h"
#include "AlertFields.h"
#include "DetailWindowHook.h"
#include "ItemModule.h"
#include "LaunchAction.h"
#include "SqlAction.h"
#include "TaskCentreAction.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::CallKind;
using plat::Procedure;
using plat::RuntimeError;
using plat::Value;

namespace {

// System colours by their index, taken from the desktop palette.
enum SystemColour { kWindowBackground = 5, kWindowText = 8, k3DHighlight = 20 };

QColor systemColour(SystemColour index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
        case kWindowBackground:
            return palette.color(QPalette::Base);
        case kWindowText:
            return palette.color(QPalette::Text);
        case k3DHighlight:
            return palette.color(QPalette::Light);
    }
    return {};
}

// Sets the background of a button; a palette set again unchanged would still be propagated
// and repolished, which every filling of the item did for both buttons.
void setBackground(QWidget* widget, const QColor& colour) {
    if (widget->testAttribute(Qt::WA_SetPalette) &&
        widget->palette().color(QPalette::Window) == colour &&
        widget->palette().color(QPalette::Button) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

// The picture the icon box shows until the container assigns one. Drawn once per thread and
// shared by the items (an image, which may outlive the application object).
QImage drawDefaultIcon() {
    QImage pixmap(32, 32, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    painter.setBrush(QColor(0xFF, 0xD7, 0x00));
    painter.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(2, 9, 28, 20), Qt::AlignCenter, QStringLiteral("!"));
    painter.end();
    return pixmap;
}

QPixmap defaultIcon() {
    thread_local const QImage icon = drawDefaultIcon();
    return QPixmap::fromImage(icon);
}

bool isRightRelease(const QEvent* event) {
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

bool releasedOver(QWidget* widget, const QEvent* event) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return widget->rect().contains(mouse->position().toPoint());
}

// Places in the item's interface of the two properties that are no fields of the record.
constexpr int kVisibleAt = 2;
constexpr int kKIVImageAt = 3;
static_assert(std::none_of(kAlertFields.begin(), kAlertFields.end(),
                           [](const AlertField& f) {
                               return f.item.position == kVisibleAt ||
                                      f.item.position == kKIVImageAt;
                           }),
              "each place in the item's interface holds one member");

const plat::DispatchTable<ctlAlertDetail>& dispatchTable() {
    using T = ctlAlertDetail;
    using Args = std::vector<Value>;
    static const plat::DispatchTable<T> table = [] {
        plat::DispatchTable<T> t;
        t.method(QStringLiteral("ClearAll"),
                 [](T& c, Args&) {
                     c.ClearAll();
                     return Value();
                 })
            .method(QStringLiteral("SetAll"),
                    // By name the record arrives as its fields in their order; missing trailing
                    // fields keep their defaults, as do NULL numbers and flags.
                    [](T& c, Args& a) {
                        if (a.size() > kAlertFields.size())
                            throw RuntimeError::invalidProcedureCall();
                        AlertOutput r;
                        for (size_t i = 0; i < a.size(); ++i) {
                            const AlertField& f = kAlertFields[i];
                            if (f.type == FieldType::Text)
                                f.assign(r, Value(a[i].textOrEmpty()));
                            else if (!a[i].isNull())
                                f.assign(r, a[i]);
                        }
                        c.SetAll(r);
                        return Value();
                    })
            .method(QStringLiteral("PerformAutomation"), [](T& c, Args&) {
                c.PerformAutomation();
                return Value();
            });
        // The properties in the order of the item's interface.
        int last = kKIVImageAt;
        for (const AlertField& f : kAlertFields) last = std::max(last, f.item.position);
        for (int at = 1; at <= last; ++at) {
            if (at == kVisibleAt) {
                t.property(
                    QStringLiteral("Visible"), [](T& c) { return Value(c.Visible()); },
                    [](T& c, const Value& v) { c.setItemVisible(v.toBool()); });
            } else if (at == kKIVImageAt) {
                t.writeOnly(QStringLiteral("KIVImage"),
                            // A picture cannot travel as a value; Nothing clears the icon box.
                            [](T& c, const Value& v) {
                                if (!v.isNull() && v.toObject() != nullptr)
                                    throw RuntimeError::typeMismatch();
                                c.setKIVImage(QPixmap());
                            });
            }
            for (const AlertField& f : kAlertFields) {
                if (f.item.position != at) continue;
                const QString name(f.property);
                auto put = [&f](T& c, const Value& v) { f.put(c, v); };
                if (f.item.readable)
                    t.property(
                        name, [&f](T& c) { return f.read(c.values()); }, put);
                else
                    t.writeOnly(name, put);
            }
        }
        t.method(QStringLiteral("Test"), [](T& c, Args&) { return Value(c.Test()); });
        return t;
    }();
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction

ctlAlertDetail::ctlAlertDetail(QWidget* parent) : plat::ActiveControl(parent) {
    buildForm();
    HookWindow();
    ClearAll();
}

ctlAlertDetail::~ctlAlertDetail() {
    UnhookWindow();
}

void ctlAlertDetail::buildForm() {
    resize(144, 41);
    setAutoFillBackground(true);
    setBackground(this, systemColour(kWindowBackground));

    cmdAction_ = new QPushButton(QStringLiteral("!"), this);
    cmdAction_->setObjectName(QStringLiteral("cmdAction"));
    cmdAction_->setGeometry(0, 0, 17, 21);
    QFont actionFont(QStringLiteral("Arial"));
    actionFont.setPointSizeF(9);
    actionFont.setBold(true);
    cmdAction_->setFont(actionFont);
    cmdAction_->setToolTip(
        QStringLiteral("Perform a predefined action associated with this alert"));

    cmdClip_ = new QPushButton(QStringLiteral("C"), this);
    cmdClip_->setObjectName(QStringLiteral("cmdClip"));
    cmdClip_->setGeometry(0, 20, 17, 21);
    QFont clipFont(QStringLiteral("Arial"));
    clipFont.setPointSizeF(9);
    cmdClip_->setFont(clipFont);
    cmdClip_->setToolTip(
        QStringLiteral("Copy predefined information from this alert to the Windows clipboard"));

    // Until an alert describes them, the buttons read as what they do, not as "!" and "C".
    cmdAction_->setAccessibleName(QStringLiteral("Action"));
    cmdClip_->setAccessibleName(QStringLiteral("Copy"));
    for (QPushButton* button : {cmdAction_, cmdClip_}) {
        // Graphical buttons: the background colour is drawn.
        button->setAutoFillBackground(true);
        setBackground(button, systemColour(k3DHighlight));
        button->setFocusPolicy(Qt::NoFocus);
    }

    picAlert_ = new QLabel(this);
    picAlert_->setObjectName(QStringLiteral("picAlert"));
    picAlert_->setGeometry(20, 4, 32, 32);
    picAlert_->setAccessibleName(QStringLiteral("Alert icon"));
    picAlert_->setAutoFillBackground(true);
    QPalette picPalette = picAlert_->palette();
    picPalette.setColor(QPalette::Window, systemColour(kWindowBackground));
    picPalette.setColor(QPalette::WindowText, systemColour(kWindowText));
    picAlert_->setPalette(picPalette);
    picAlert_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picAlert_->setPixmap(defaultIcon());

    lblKeyword_ = new QLabel(QStringLiteral("..."), this);
    lblKeyword_->setObjectName(QStringLiteral("lblKeyword"));
    lblKeyword_->setGeometry(56, 0, 85, 41);
    QFont keywordFont(QStringLiteral("Arial"));
    keywordFont.setPointSizeF(8.25);
    lblKeyword_->setFont(keywordFont);
    lblKeyword_->setAutoFillBackground(true);
    QPalette keywordPalette = lblKeyword_->palette();
    keywordPalette.setColor(QPalette::Window, systemColour(kWindowBackground));
    keywordPalette.setColor(QPalette::WindowText, systemColour(kWindowText));
    lblKeyword_->setPalette(keywordPalette);
    lblKeyword_->setTextFormat(Qt::PlainText);
    lblKeyword_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblKeyword_->setWordWrap(true);

    // The buttons and the icon box have windows of their own: what they do not handle goes no
    // further, in particular not to the item's surface (a disabled button reacts to nothing).
    for (QWidget* w : {static_cast<QWidget*>(cmdAction_), static_cast<QWidget*>(cmdClip_),
                       static_cast<QWidget*>(picAlert_)})
        w->setAttribute(Qt::WA_NoMousePropagation);

    // The elements' own mouse handlers. The window hook, installed later, sees events first.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(cmdAction_),
                       static_cast<QObject*>(cmdClip_), static_cast<QObject*>(picAlert_),
                       static_cast<QObject*>(lblKeyword_)})
        o->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// Filling and emptying

void ctlAlertDetail::ClearAll() {
    Procedure proc(procName("ClearAll"), Procedure::Style::Silent);
    int line = 100;
    proc(line, [&] { setItemVisible(false); });
    for (const AlertField& f : kAlertFields) {
        if (!f.item.cleared) continue;
        line += 10;
        proc(line, [&] { f.put(*this, f.clearValue()); });
    }
}

void ctlAlertDetail::SetAll(const AlertOutput& aoOutput) {
    Procedure proc(procName("SetAll"), Procedure::Style::Silent);
    // Keyword comes before TitleText, so an empty title takes the record's own keyword.
    int line = 100;
    for (const AlertField& f : kAlertFields) {
        if (!f.item.bySetAll) continue;
        proc(line, [&] { f.apply(*this, aoOutput); });
        line += 10;
    }
    proc(line, [&] { setItemVisible(true); });
}

// ---------------------------------------------------------------------------------------------
// Properties

std::int32_t ctlAlertDetail::Seqn() const {
    return record_.lSeqn;
}
void ctlAlertDetail::setSeqn(std::int32_t value) {
    record_.lSeqn = value;
}

bool ctlAlertDetail::Visible() const {
    return bVisible_;
}
void ctlAlertDetail::setItemVisible(bool value) {
    Procedure proc(procName("Visible"), Procedure::Style::Silent);
    proc(100, [&] { bVisible_ = value; });
    proc(110, [&] { cmdAction_->setVisible(value); });
    proc(120, [&] { cmdClip_->setVisible(value); });
    proc(130, [&] { picAlert_->setVisible(value); });
    proc(140, [&] { lblKeyword_->setVisible(value); });
}

void ctlAlertDetail::setKIVImage(const QPixmap& picture) {
    Procedure proc(procName("KIVImage"), Procedure::Style::NoSource);
    proc(100, [&] { picAlert_->setPixmap(picture); });
}

std::int16_t ctlAlertDetail::Icon() const {
    return record_.iIcon;
}
void ctlAlertDetail::setIcon(std::int16_t value) {
    record_.iIcon = value;
}

QString ctlAlertDetail::Keyword() const {
    return record_.sKeyword;
}
void ctlAlertDetail::setKeyword(const QString& value) {
    Procedure proc(procName("Keyword"), Procedure::Style::Silent);
    proc(100, [&] { record_.sKeyword = value; });
    proc(110, [&] { lblKeyword_->setText(value); });
    // Screen readers read the item by its keyword and describe it by its description.
    setAccessibleName(value);
    lblKeyword_->setAccessibleName(value);
}

QString ctlAlertDetail::ToolTipText() const {
    return record_.sTooltipText;
}
void ctlAlertDetail::setToolTipText(const QString& value) {
    Procedure proc(procName("ToolTipText"), Procedure::Style::Silent);
    proc(100, [&] { record_.sTooltipText = value; });
    proc(110, [&] { picAlert_->setToolTip(value); });
    proc(120, [&] { lblKeyword_->setToolTip(value); });
}

QString ctlAlertDetail::TitleText() const {
    return record_.sTitleText;
}
void ctlAlertDetail::setTitleText(const QString& value) {
    record_.sTitleText = value.isEmpty() ? record_.sKeyword : value;
}

QString ctlAlertDetail::AlertType() const {
    return record_.sEventType;
}
void ctlAlertDetail::setAlertType(const QString& value) {
    record_.sEventType = value;
}

QString ctlAlertDetail::KeyValue() const {
    return record_.sKeyValue;
}
void ctlAlertDetail::setKeyValue(const QString& value) {
    record_.sKeyValue = value;
}

QString ctlAlertDetail::Description() const {
    return record_.sDescription;
}
void ctlAlertDetail::setDescription(const QString& value) {
    record_.sDescription = value;
    setAccessibleDescription(value);
    lblKeyword_->setAccessibleDescription(value);
}

std::int16_t ctlAlertDetail::Rank() const {
    return record_.iRank;
}
void ctlAlertDetail::setRank(std::int16_t value) {
    record_.iRank = value;
}

void ctlAlertDetail::applyButtonRule(QPushButton* button, bool hasText) {
    button->setVisible(hasText);
    button->setEnabled(hasText);
    setBackground(button, systemColour(hasText ? kWindowBackground : k3DHighlight));
}

QString ctlAlertDetail::ClipboardText() const {
    return record_.sClipboardText;
}
void ctlAlertDetail::setClipboardText(const QString& value) {
    // A failure here goes back to the caller, worded with the line and the reason.
    Procedure proc(procName("ClipboardText"), [](const RuntimeError& e, int line) {
        throw RuntimeError(
            e.number(),
            QStringLiteral("In module KIVDetail.ctlAlertDetail.ClipboardText line ") +
                QString::number(line) + QStringLiteral(", Reason (") + e.description() +
                QStringLiteral(").") + plat::kLineBreak,
            e.source());
    });
    proc(100, [&] { record_.sClipboardText = trimBlanks(value); });
    proc(110, [&] { applyButtonRule(cmdClip_, !record_.sClipboardText.isEmpty()); });
}

QString ctlAlertDetail::ClipboardDescription() const {
    return record_.sClipboardDescription;
}
void ctlAlertDetail::setClipboardDescription(const QString& value) {
    Procedure proc(procName("ClipboardDescription"), Procedure::Style::Silent);
    proc(100, [&] {
        record_.sClipboardDescription =
            value.isEmpty() ? QStringLiteral("Clipboard text available") : value;
    });
    proc(110, [&] { cmdClip_->setToolTip(record_.sClipboardDescription); });
    cmdClip_->setAccessibleName(QStringLiteral("Copy: ") + record_.sClipboardDescription);
}

QString ctlAlertDetail::ActionText() const {
    return record_.sActionText;
}
void ctlAlertDetail::setActionText(const QString& value) {
    Procedure proc(procName("ActionText"), Procedure::Style::Silent);
    proc(100, [&] { record_.sActionText = trimBlanks(value); });
    proc(110, [&] { applyButtonRule(cmdAction_, !record_.sActionText.isEmpty()); });
}

QString ctlAlertDetail::ActionDescription() const {
    return record_.sActionDescription;
}
void ctlAlertDetail::setActionDescription(const QString& value) {
    Procedure proc(procName("ActionDescription"), Procedure::Style::Silent);
    proc(100, [&] {
        record_.sActionDescription = value.isEmpty() ? QStringLiteral("Action available") : value;
    });
    proc(110, [&] { cmdAction_->setToolTip(record_.sActionDescription); });
    cmdAction_->setAccessibleName(QStringLiteral("Action: ") + record_.sActionDescription);
}

QString ctlAlertDetail::ActionType() const {
    return record_.sActionType;
}
void ctlAlertDetail::setActionType(const QString& value) {
    record_.sActionType = normalisedActionType(value);
}

bool ctlAlertDetail::AutoPopup() const {
    return record_.bAutoPopup;
}
void ctlAlertDetail::setAutoPopup(bool value) {
    record_.bAutoPopup = value;
}

bool ctlAlertDetail::AutoClipboard() const {
    return record_.bAutoClipboard;
}
void ctlAlertDetail::setAutoClipboard(bool value) {
    record_.bAutoClipboard = value;
}

bool ctlAlertDetail::AutoAction() const {
    return record_.bAutoAction;
}
void ctlAlertDetail::setAutoAction(bool value) {
    record_.bAutoAction = value;
}

bool ctlAlertDetail::PlaySound() const {
    return record_.bPlaySound;
}
void ctlAlertDetail::setPlaySound(bool value) {
    record_.bPlaySound = value;
}

void ctlAlertDetail::setImisUser(const QString& value) {
    record_.sImisUser = value;
}

std::int16_t ctlAlertDetail::Test() {
    return 1;
}

Value ctlAlertDetail::invoke(const QString& name, std::vector<Value>& args, CallKind kind) {
    return dispatchTable().invoke(*this, name, args, kind);
}

QStringList ctlAlertDetail::propertyNames() const {
    return dispatchTable().readable();
}

// ---------------------------------------------------------------------------------------------
// Mouse, menu and zoom view

bool ctlAlertDetail::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return plat::ActiveControl::eventFilter(watched, event);

    Procedure proc(procName("MouseHandler"), Procedure::Style::Silent);
    const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    bool consumed = false;

    if (watched == this) {
        // UserControl_DblClick; the right-button release is the window hook's.
        if (type == QEvent::MouseButtonDblClick) {
            proc(100, [&] { ZoomDetails(); });
            consumed = true;
        }
    } else if (watched == lblKeyword_) {
        // The label has no window of its own: what it handles must not reach the surface.
        if (type == QEvent::MouseButtonDblClick || !right)
            proc(100, [&] { ZoomDetails(); });
        else
            proc(110, [&] { ShowPopupMenu(); });
        consumed = true;
    } else if (watched == picAlert_) {
        if (type == QEvent::MouseButtonDblClick)
            proc(100, [&] { ZoomDetails(); });
        else if (right)
            proc(110, [&] { ShowPopupMenu(); });
        consumed = true;
    } else if (watched == cmdAction_ || watched == cmdClip_) {
        auto* button = static_cast<QPushButton*>(watched);
        if (type != QEvent::MouseButtonRelease || !button->isEnabled() ||
            !releasedOver(button, event))
            return false;
        // The button comes up before the action's boxes appear.
        button->setDown(false);
        if (right)
            proc(100, [&] { ShowPopupMenu(); });
        else if (button == cmdAction_)
            proc(110, [&] { PerformAction(); });
        else
            proc(120, [&] { CopyToClipboard(); });
        consumed = true;
    }
    return consumed;
}

void ctlAlertDetail::ShowPopupMenu() {
    const plat::BoxOwner owner(this);
    enum Entry { kZoom, kClipboard, kAction, kCancel };
    std::vector<plat::MenuEntry> mnuContext{{QStringLiteral("&Zoom details"), true},
                                            {QStringLiteral("Clipboard"), true},
                                            {QStringLiteral("Perform &action"), true},
                                            {QStringLiteral("Cancel"), true}};
    int chosen = -1;
    Procedure proc(procName("ShowPopupMenu"), Procedure::Style::MultiLine);
    proc(100, [&] { mnuContext[kAction].enabled = !record_.sActionText.isEmpty(); });
    proc(110, [&] { mnuContext[kClipboard].enabled = !record_.sClipboardText.isEmpty(); });
    proc(120, [&] { mnuContext[kZoom].enabled = !record_.sDescription.isEmpty(); });
    proc(130, [&] { chosen = plat::DesktopServices::current().popupMenu(mnuContext); });

    // The chosen entry's handler runs once the menu has closed.
    Procedure handler(procName("mnuContext_Click"), Procedure::Style::Silent);
    handler(100, [&] {
        switch (chosen) {
            case kZoom:
                ZoomDetails();
                break;
            case kClipboard:
                CopyToClipboard();
                break;
            case kAction:
                PerformAction();
                break;
            default:
                break;
        }
    });
}

void ctlAlertDetail::ZoomDetails() {
    const plat::BoxOwner owner(this);
    Procedure proc(procName("ZoomDetails"), Procedure::Style::Silent);
    proc(100, [&] {
        plat::showMessage(kLibrary,
                          trimBlanks(record_.sDescription) + plat::kLineBreak + plat::kLineBreak +
                              QStringLiteral("Rank=") + QString::number(record_.iRank),
                          plat::MsgButtons::OK, plat::MsgIcon::Information, record_.sTitleText);
    });
}

void ctlAlertDetail::HookWindow() {
    Procedure proc(procName("HookWindow"), Procedure::Style::Silent);
    if (previousProc_) return;
    proc(100, [&] {
        previousProc_ = std::make_unique<DetailWindowHook>(this);
        installEventFilter(previousProc_.get());
        lblKeyword_->installEventFilter(previousProc_.get());
    });
    proc(110, [&] { hookedWindow_ = this; });
}

void ctlAlertDetail::UnhookWindow() {
    Procedure proc(procName("UnhookWindow"), Procedure::Style::Silent);
    if (!previousProc_) return;
    proc(100, [&] {
        if (hookedWindow_) hookedWindow_->removeEventFilter(previousProc_.get());
        lblKeyword_->removeEventFilter(previousProc_.get());
    });
    proc(110, [&] { previousProc_.reset(); });
}

bool ctlAlertDetail::WindowProc(QObject* window, QEvent* event) {
    Q_UNUSED(window);
    bool consumed = false;
    Procedure proc(procName("WindowProc"), Procedure::Style::Silent);
    proc(100, [&] {
        // The right-button release goes no further, so the menu opens once; everything else
        // goes on as before.
        if (isRightRelease(event)) {
            ShowPopupMenu();
            consumed = true;
        }
    });
    return consumed;
}

// ---------------------------------------------------------------------------------------------
// Automation

void ctlAlertDetail::PerformAutomation() {
    const plat::BoxOwner owner(this);
    Procedure proc(procName("PerformAutomation"));
    proc(100, [&] {
        if (record_.bAutoClipboard) CopyToClipboard();
    });
    proc(110, [&] {
        if (record_.bAutoPopup) ZoomDetails();
    });
    proc(120, [&] {
        if (record_.bAutoAction) PerformAction();
    });
    proc(130, [&] {
        if (record_.bPlaySound) plat::DesktopServices::current().beep();
    });
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void ctlAlertDetail::CopyToClipboard() {
    plat::DesktopServices& desktop = plat::DesktopServices::current();
    // Every step runs whatever the previous one did, so the background always comes back.
    Procedure proc(procName("CopyToClipboard"), Procedure::Style::Silent);
    proc(100, [&] { setBackground(this, systemColour(kWindowText)); });
    proc(110, [&] { desktop.processEvents(); });
    proc(120, [&] { desktop.clipboardClear(); });
    proc(130, [&] { desktop.processEvents(); });
    proc(140, [&] { desktop.clipboardSetText(record_.sClipboardText); });
    proc(150, [&] { desktop.processEvents(); });
    proc(160, [&] { setBackground(this, systemColour(kWindowBackground)); });
}

// ---------------------------------------------------------------------------------------------
// Actions

void ctlAlertDetail::PerformAction() {
    const plat::BoxOwner owner(this);
    QString sCommand;
    bool bSuccess = false;
    Procedure proc(procName("PerformAction"), Procedure::Style::MultiLine);
    proc(100, [&] { sCommand = record_.sActionText; });
    if (sCommand.isEmpty()) return;
    proc(110, [&] {
        const bool byId = record_.sEventType == QLatin1String("ID");
        if (record_.sActionType == QLatin1String("SQL")) {
            sCommand = SqlActionFor(record_);
            // The panel runs the statement, which may take a while.
            const plat::BusyCursor busy;
            bSuccess = DoActionSQLInContainer(*this, sCommand);
        } else if (record_.sActionType == QLatin1String("TaskCentre")) {
            bSuccess = DoActionTaskCentre(*this, sCommand, record_.sKeyValue, record_.sImisUser);
        } else if (record_.sActionType == QLatin1String("Launch")) {
            if (byId) sCommand.replace(QStringLiteral("{ID}"), record_.sKeyValue);
            bSuccess = DoActionLaunch(sCommand, record_.lSeqn);
        } else {
            plat::showMessage(kLibrary, QStringLiteral("Unknown ActionType value"));
            bSuccess = false;
        }
    });
    proc(120, [&] {
        if (bSuccess)
            plat::showMessage(kLibrary, QStringLiteral("The action was launched successfully."),
                              plat::MsgButtons::OK, plat::MsgIcon::None,
                              QStringLiteral("Action launched"));
        else
            plat::showMessage(
                kLibrary, QStringLiteral("An error occurred trying to perform the action."),
                plat::MsgButtons::OK, plat::MsgIcon::Exclamation, QStringLiteral("Action error"));
    });
}

}  // namespace kivdetail
