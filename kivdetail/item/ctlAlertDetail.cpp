#include "ctlAlertDetail.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QPushButton>

#include "DetailWindowHook.h"
#include "platform/AutomationRegistry.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"
#include "platform/SecretMask.h"

namespace kivdetail {

using plat::CallKind;
using plat::Procedure;
using plat::RuntimeError;
using plat::Value;

namespace {

const QString kLibrary = QStringLiteral("KIVDetail");
const QString kModule = QStringLiteral("KIVDetail.ctlAlertDetail.");
const QString kTaskCentreProgId = QStringLiteral("Iwcltcp.TCAPI");

QString procName(const char* procedure) {
    return kModule + QLatin1String(procedure);
}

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

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

// Only blanks count as the spaces trimmed from texts; tabs and line breaks stay.
QString trimSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

// The picture the icon box shows until the container assigns one.
QPixmap defaultIcon() {
    QPixmap pixmap(32, 32);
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
    return pixmap;
}

bool isRightRelease(const QEvent* event) {
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

bool releasedOver(QWidget* widget, const QEvent* event) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return widget->rect().contains(mouse->position().toPoint());
}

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
                    // fields keep their defaults.
                    [](T& c, Args& a) {
                        if (a.size() > 20) throw RuntimeError::invalidProcedureCall();
                        AlertOutput r;
                        auto text = [&](size_t i, QString& field) {
                            if (i < a.size()) field = a[i].textOrEmpty();
                        };
                        auto flag = [&](size_t i, bool& field) {
                            if (i < a.size() && !a[i].isNull()) field = a[i].toBool();
                        };
                        if (a.size() > 0 && !a[0].isNull()) r.lSeqn = a[0].toInt32();
                        text(1, r.sEventType);
                        text(2, r.sKeyValue);
                        if (a.size() > 3 && !a[3].isNull()) r.iRank = a[3].toInt16();
                        if (a.size() > 4 && !a[4].isNull()) r.iIcon = a[4].toInt16();
                        text(5, r.sKeyword);
                        text(6, r.sDescription);
                        text(7, r.sTooltipText);
                        text(8, r.sTitleText);
                        text(9, r.sClipboardText);
                        text(10, r.sClipboardDescription);
                        text(11, r.sActionText);
                        text(12, r.sActionDescription);
                        text(13, r.sActionType);
                        text(14, r.sLogText);
                        flag(15, r.bPlaySound);
                        flag(16, r.bAutoPopup);
                        flag(17, r.bAutoClipboard);
                        flag(18, r.bAutoAction);
                        text(19, r.sImisUser);
                        c.SetAll(r);
                        return Value();
                    })
            .method(QStringLiteral("PerformAutomation"),
                    [](T& c, Args&) {
                        c.PerformAutomation();
                        return Value();
                    })
            .property(
                QStringLiteral("Seqn"), [](T& c) { return Value(c.Seqn()); },
                [](T& c, const Value& v) { c.setSeqn(v.toInt32()); })
            .property(
                QStringLiteral("Visible"), [](T& c) { return Value(c.Visible()); },
                [](T& c, const Value& v) { c.setItemVisible(v.toBool()); })
            .writeOnly(QStringLiteral("KIVImage"),
                       // A picture cannot travel as a value; Nothing clears the icon box.
                       [](T& c, const Value& v) {
                           if (!v.isNull() && v.toObject() != nullptr)
                               throw RuntimeError::typeMismatch();
                           c.setKIVImage(QPixmap());
                       })
            .property(
                QStringLiteral("Icon"), [](T& c) { return Value(c.Icon()); },
                [](T& c, const Value& v) { c.setIcon(v.toInt16()); })
            .property(
                QStringLiteral("Keyword"), [](T& c) { return Value(c.Keyword()); },
                [](T& c, const Value& v) { c.setKeyword(v.textOrEmpty()); })
            .property(
                QStringLiteral("ToolTipText"), [](T& c) { return Value(c.ToolTipText()); },
                [](T& c, const Value& v) { c.setToolTipText(v.textOrEmpty()); })
            .property(
                QStringLiteral("TitleText"), [](T& c) { return Value(c.TitleText()); },
                [](T& c, const Value& v) { c.setTitleText(v.textOrEmpty()); })
            .property(
                QStringLiteral("AlertType"), [](T& c) { return Value(c.AlertType()); },
                [](T& c, const Value& v) { c.setAlertType(v.textOrEmpty()); })
            .property(
                QStringLiteral("KeyValue"), [](T& c) { return Value(c.KeyValue()); },
                [](T& c, const Value& v) { c.setKeyValue(v.textOrEmpty()); })
            .property(
                QStringLiteral("Description"), [](T& c) { return Value(c.Description()); },
                [](T& c, const Value& v) { c.setDescription(v.textOrEmpty()); })
            .property(
                QStringLiteral("Rank"), [](T& c) { return Value(c.Rank()); },
                [](T& c, const Value& v) { c.setRank(v.toInt16()); })
            .property(
                QStringLiteral("ClipboardText"), [](T& c) { return Value(c.ClipboardText()); },
                [](T& c, const Value& v) { c.setClipboardText(v.textOrEmpty()); })
            .property(
                QStringLiteral("ClipboardDescription"),
                [](T& c) { return Value(c.ClipboardDescription()); },
                [](T& c, const Value& v) { c.setClipboardDescription(v.textOrEmpty()); })
            .property(
                QStringLiteral("ActionText"), [](T& c) { return Value(c.ActionText()); },
                [](T& c, const Value& v) { c.setActionText(v.textOrEmpty()); })
            .property(
                QStringLiteral("ActionDescription"),
                [](T& c) { return Value(c.ActionDescription()); },
                [](T& c, const Value& v) { c.setActionDescription(v.textOrEmpty()); })
            .property(
                QStringLiteral("ActionType"), [](T& c) { return Value(c.ActionType()); },
                [](T& c, const Value& v) { c.setActionType(v.textOrEmpty()); })
            .property(
                QStringLiteral("AutoPopup"), [](T& c) { return Value(c.AutoPopup()); },
                [](T& c, const Value& v) { c.setAutoPopup(v.toBool()); })
            .property(
                QStringLiteral("AutoClipboard"), [](T& c) { return Value(c.AutoClipboard()); },
                [](T& c, const Value& v) { c.setAutoClipboard(v.toBool()); })
            .property(
                QStringLiteral("AutoAction"), [](T& c) { return Value(c.AutoAction()); },
                [](T& c, const Value& v) { c.setAutoAction(v.toBool()); })
            .property(
                QStringLiteral("PlaySound"), [](T& c) { return Value(c.PlaySound()); },
                [](T& c, const Value& v) { c.setPlaySound(v.toBool()); })
            .writeOnly(QStringLiteral("ImisUser"),
                       [](T& c, const Value& v) { c.setImisUser(v.textOrEmpty()); })
            .method(QStringLiteral("Test"), [](T& c, Args&) { return Value(c.Test()); });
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
    proc(100, [&] { setItemVisible(false); });
    proc(110, [&] { setSeqn(0); });
    proc(120, [&] { setAlertType(QString()); });
    proc(130, [&] { setKeyValue(QString()); });
    proc(140, [&] { setRank(0); });
    proc(150, [&] { setIcon(-1); });
    proc(160, [&] { setKeyword(QString()); });
    proc(170, [&] { setDescription(QStringLiteral(". . .")); });
    proc(180, [&] { setToolTipText(QString()); });
    proc(190, [&] { setTitleText(QString()); });
    proc(200, [&] { setClipboardText(QString()); });
    proc(210, [&] { setClipboardDescription(QString()); });
    proc(220, [&] { setActionText(QString()); });
    proc(230, [&] { setActionDescription(QString()); });
    proc(240, [&] { setAutoPopup(false); });
    proc(250, [&] { setAutoClipboard(false); });
    proc(260, [&] { setAutoAction(false); });
}

void ctlAlertDetail::SetAll(const AlertOutput& aoOutput) {
    Procedure proc(procName("SetAll"), Procedure::Style::Silent);
    proc(100, [&] { setSeqn(aoOutput.lSeqn); });
    proc(110, [&] { setAlertType(aoOutput.sEventType); });
    proc(120, [&] { setKeyValue(aoOutput.sKeyValue); });
    proc(130, [&] { setRank(aoOutput.iRank); });
    proc(140, [&] { setIcon(aoOutput.iIcon); });
    proc(150, [&] { setKeyword(aoOutput.sKeyword); });
    proc(160, [&] { setDescription(aoOutput.sDescription); });
    proc(170, [&] { setToolTipText(aoOutput.sTooltipText); });
    proc(180, [&] { setTitleText(aoOutput.sTitleText); });
    proc(190, [&] { setClipboardText(aoOutput.sClipboardText); });
    proc(200, [&] { setClipboardDescription(aoOutput.sClipboardDescription); });
    proc(210, [&] { setActionText(aoOutput.sActionText); });
    proc(220, [&] { setActionDescription(aoOutput.sActionDescription); });
    proc(230, [&] { setActionType(aoOutput.sActionType); });
    proc(240, [&] { setAutoPopup(aoOutput.bAutoPopup); });
    proc(250, [&] { setAutoClipboard(aoOutput.bAutoClipboard); });
    proc(260, [&] { setAutoAction(aoOutput.bAutoAction); });
    proc(270, [&] { setPlaySound(aoOutput.bPlaySound); });
    proc(280, [&] { setItemVisible(true); });
}

// ---------------------------------------------------------------------------------------------
// Properties

std::int32_t ctlAlertDetail::Seqn() const {
    return lSeqn_;
}
void ctlAlertDetail::setSeqn(std::int32_t value) {
    lSeqn_ = value;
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
    return iIcon_;
}
void ctlAlertDetail::setIcon(std::int16_t value) {
    iIcon_ = value;
}

QString ctlAlertDetail::Keyword() const {
    return sKeyword_;
}
void ctlAlertDetail::setKeyword(const QString& value) {
    Procedure proc(procName("Keyword"), Procedure::Style::Silent);
    proc(100, [&] { sKeyword_ = value; });
    proc(110, [&] { lblKeyword_->setText(value); });
    // Screen readers read the item by its keyword and describe it by its description.
    setAccessibleName(value);
    lblKeyword_->setAccessibleName(value);
}

QString ctlAlertDetail::ToolTipText() const {
    return sToolTipText_;
}
void ctlAlertDetail::setToolTipText(const QString& value) {
    Procedure proc(procName("ToolTipText"), Procedure::Style::Silent);
    proc(100, [&] { sToolTipText_ = value; });
    proc(110, [&] { picAlert_->setToolTip(value); });
    proc(120, [&] { lblKeyword_->setToolTip(value); });
}

QString ctlAlertDetail::TitleText() const {
    return sTitleText_;
}
void ctlAlertDetail::setTitleText(const QString& value) {
    sTitleText_ = value.isEmpty() ? sKeyword_ : value;
}

QString ctlAlertDetail::AlertType() const {
    return sAlertType_;
}
void ctlAlertDetail::setAlertType(const QString& value) {
    sAlertType_ = value;
}

QString ctlAlertDetail::KeyValue() const {
    return sKeyValue_;
}
void ctlAlertDetail::setKeyValue(const QString& value) {
    sKeyValue_ = value;
}

QString ctlAlertDetail::Description() const {
    return sDescription_;
}
void ctlAlertDetail::setDescription(const QString& value) {
    sDescription_ = value;
    setAccessibleDescription(value);
    lblKeyword_->setAccessibleDescription(value);
}

std::int16_t ctlAlertDetail::Rank() const {
    return iRank_;
}
void ctlAlertDetail::setRank(std::int16_t value) {
    iRank_ = value;
}

void ctlAlertDetail::applyButtonRule(QPushButton* button, bool hasText) {
    button->setVisible(hasText);
    button->setEnabled(hasText);
    setBackground(button, systemColour(hasText ? kWindowBackground : k3DHighlight));
}

QString ctlAlertDetail::ClipboardText() const {
    return sClipboardText_;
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
    proc(100, [&] { sClipboardText_ = trimSpaces(value); });
    proc(110, [&] { applyButtonRule(cmdClip_, !sClipboardText_.isEmpty()); });
}

QString ctlAlertDetail::ClipboardDescription() const {
    return sClipboardDescription_;
}
void ctlAlertDetail::setClipboardDescription(const QString& value) {
    Procedure proc(procName("ClipboardDescription"), Procedure::Style::Silent);
    proc(100, [&] {
        sClipboardDescription_ =
            value.isEmpty() ? QStringLiteral("Clipboard text available") : value;
    });
    proc(110, [&] { cmdClip_->setToolTip(sClipboardDescription_); });
    cmdClip_->setAccessibleName(QStringLiteral("Copy: ") + sClipboardDescription_);
}

QString ctlAlertDetail::ActionText() const {
    return sActionText_;
}
void ctlAlertDetail::setActionText(const QString& value) {
    Procedure proc(procName("ActionText"), Procedure::Style::Silent);
    proc(100, [&] { sActionText_ = trimSpaces(value); });
    proc(110, [&] { applyButtonRule(cmdAction_, !sActionText_.isEmpty()); });
}

QString ctlAlertDetail::ActionDescription() const {
    return sActionDescription_;
}
void ctlAlertDetail::setActionDescription(const QString& value) {
    Procedure proc(procName("ActionDescription"), Procedure::Style::Silent);
    proc(100, [&] {
        sActionDescription_ = value.isEmpty() ? QStringLiteral("Action available") : value;
    });
    proc(110, [&] { cmdAction_->setToolTip(sActionDescription_); });
    cmdAction_->setAccessibleName(QStringLiteral("Action: ") + sActionDescription_);
}

QString ctlAlertDetail::ActionType() const {
    return sActionType_;
}
void ctlAlertDetail::setActionType(const QString& value) {
    const QString first = trimSpaces(value).left(1).toUpper();
    if (first == QLatin1String("S"))
        sActionType_ = QStringLiteral("SQL");
    else if (first == QLatin1String("T"))
        sActionType_ = QStringLiteral("TaskCentre");
    else
        sActionType_ = QStringLiteral("Launch");
}

bool ctlAlertDetail::AutoPopup() const {
    return bAutoPopup_;
}
void ctlAlertDetail::setAutoPopup(bool value) {
    bAutoPopup_ = value;
}

bool ctlAlertDetail::AutoClipboard() const {
    return bAutoClipboard_;
}
void ctlAlertDetail::setAutoClipboard(bool value) {
    bAutoClipboard_ = value;
}

bool ctlAlertDetail::AutoAction() const {
    return bAutoAction_;
}
void ctlAlertDetail::setAutoAction(bool value) {
    bAutoAction_ = value;
}

bool ctlAlertDetail::PlaySound() const {
    return bPlaySound_;
}
void ctlAlertDetail::setPlaySound(bool value) {
    bPlaySound_ = value;
}

void ctlAlertDetail::setImisUser(const QString& value) {
    sImisUser_ = value;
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
    enum Entry { kZoom, kClipboard, kAction, kCancel };
    std::vector<plat::MenuEntry> mnuContext{{QStringLiteral("&Zoom details"), true},
                                            {QStringLiteral("Clipboard"), true},
                                            {QStringLiteral("Perform &action"), true},
                                            {QStringLiteral("Cancel"), true}};
    int chosen = -1;
    Procedure proc(procName("ShowPopupMenu"), Procedure::Style::MultiLine);
    proc(100, [&] { mnuContext[kAction].enabled = !sActionText_.isEmpty(); });
    proc(110, [&] { mnuContext[kClipboard].enabled = !sClipboardText_.isEmpty(); });
    proc(120, [&] { mnuContext[kZoom].enabled = !sDescription_.isEmpty(); });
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
    Procedure proc(procName("ZoomDetails"), Procedure::Style::Silent);
    proc(100, [&] {
        plat::showMessage(kLibrary,
                          trimSpaces(sDescription_) + plat::kLineBreak + plat::kLineBreak +
                              QStringLiteral("Rank=") + QString::number(iRank_),
                          plat::MsgButtons::OK, plat::MsgIcon::Information, sTitleText_);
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
    Procedure proc(procName("PerformAutomation"));
    proc(100, [&] {
        if (bAutoClipboard_) CopyToClipboard();
    });
    proc(110, [&] {
        if (bAutoPopup_) ZoomDetails();
    });
    proc(120, [&] {
        if (bAutoAction_) PerformAction();
    });
    proc(130, [&] {
        if (bPlaySound_) plat::DesktopServices::current().beep();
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
    proc(140, [&] { desktop.clipboardSetText(sClipboardText_); });
    proc(150, [&] { desktop.processEvents(); });
    proc(160, [&] { setBackground(this, systemColour(kWindowBackground)); });
}

// ---------------------------------------------------------------------------------------------
// Actions

void ctlAlertDetail::PerformAction() {
    QString sCommand;
    bool bSuccess = false;
    Procedure proc(procName("PerformAction"), Procedure::Style::MultiLine);
    proc(100, [&] { sCommand = sActionText_; });
    if (sCommand.isEmpty()) return;
    proc(110, [&] {
        const bool byId = sAlertType_ == QLatin1String("ID");
        if (sActionType_ == QLatin1String("SQL")) {
            // The key value stands inside a string literal of the administrator's SQL.
            if (byId)
                sCommand.replace(
                    QStringLiteral("{ID}"),
                    QString(sKeyValue_).replace(QLatin1Char('\''), QStringLiteral("''")));
            bSuccess = DoActionSQLInContainer(sCommand);
        } else if (sActionType_ == QLatin1String("TaskCentre")) {
            bSuccess = DoActionTaskCentre(sCommand);
        } else if (sActionType_ == QLatin1String("Launch")) {
            if (byId) sCommand.replace(QStringLiteral("{ID}"), sKeyValue_);
            bSuccess = DoActionLaunch(sCommand);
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

bool ctlAlertDetail::DoActionLaunch(QString& psRunCommand) {
    bool result = true;
    QString sFile;
    QString sParameters;
    long lResult = 0;
    Procedure proc(procName("DoActionLaunch"), Procedure::Style::Raise);
    proc(100, [&] { psRunCommand = trimSpaces(psRunCommand); });
    if (psRunCommand.isEmpty()) return false;
    proc(110, [&] {
        const QChar quoteChar = QLatin1Char('"');
        const bool startsQuoted = psRunCommand.at(0) == quoteChar;
        const qsizetype space = psRunCommand.indexOf(QLatin1Char(' ')) + 1;  // 1-based, 0: none
        const qsizetype quote = psRunCommand.indexOf(quoteChar, 1) + 1;      // from position 2
        if (space == 0 || (startsQuoted && quote == psRunCommand.size())) {
            sFile = psRunCommand;
        } else if (startsQuoted) {
            sFile = quote > 0 ? psRunCommand.left(quote) : QString();
            sParameters = quote > 0 ? psRunCommand.mid(quote) : psRunCommand;
        } else {
            sFile = psRunCommand.left(space - 1);
            sParameters = psRunCommand.mid(space);
        }
        if (sFile.size() > 2 && sFile.startsWith(quoteChar) && sFile.endsWith(quoteChar))
            sFile = sFile.mid(1, sFile.size() - 2);
    });
    proc(120, [&] {
        lResult = plat::DesktopServices::current().shellOpen(QStringLiteral("Open"), sFile,
                                                             sParameters, QString(), 1);
    });
    proc(130, [&] {
        if (lResult > 32) return;
        const QString sError = ShellExecuteErrors(lResult);
        plat::showMessage(kLibrary,
                          QStringLiteral("Error when performing Launch action for alert #") +
                              QString::number(lSeqn_) + QStringLiteral(":  ") + sError +
                              plat::kLineBreak + QLatin1Char('"') + psRunCommand + QLatin1Char('"'),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
        result = false;
    });
    return result;
}

QString ctlAlertDetail::ShellExecuteErrors(long& lErrorCode) {
    QString text;
    Procedure proc(procName("ShellExecuteErrors"), Procedure::Style::Raise);
    proc(100, [&] {
        switch (lErrorCode) {
            case 2:
                text = QStringLiteral("File not found");
                break;
            case 3:
                text = QStringLiteral("Path not found");
                break;
            case 5:
                text = QStringLiteral("Access denied");
                break;
            case 8:
                text = QStringLiteral("Out of memory");
                break;
            case 11:
                text = QStringLiteral("Invalid EXE file or error in EXE image");
                break;
            case 26:
                text = QStringLiteral("A sharing violation occurred");
                break;
            case 27:
                text = QStringLiteral("Incomplete or invalid file association");
                break;
            case 28:
                text = QStringLiteral("DDE Time out");
                break;
            case 29:
                text = QStringLiteral("DDE transaction failed");
                break;
            case 30:
                text = QStringLiteral("DDE busy");
                break;
            case 31:
                text = QStringLiteral("No association for file extension");
                break;
            case 32:
                text = QStringLiteral("DLL not found");
                break;
            default:
                text = QStringLiteral("Unknown error");
                break;
        }
    });
    return text;
}

bool ctlAlertDetail::DoActionSQLInContainer(const QString& sSQL) {
    // The panel runs the statement and reports its own failures; a container that cannot
    // take it leaves nothing to report here.
    Procedure proc(procName("DoActionSQLInContainer"), Procedure::Style::Silent);
    proc(100, [&] { requireContainer().call(QStringLiteral("DoActionSQL"), {Value(sSQL)}); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// TaskCentre

bool ctlAlertDetail::DoActionTaskCentre(const QString& sActionText) {
    QString sPassword;
    // Whatever a failing call says, the server password is never shown.
    Procedure proc(procName("DoActionTaskCentre"), [&](const RuntimeError& e, int line) {
        const QString description =
            plat::SecretMask::hide(e.description(), sPassword, QStringLiteral("********"));
        plat::showMessage(kLibrary,
                          Procedure::noSourceText(RuntimeError(e.number(), description, {}),
                                                  procName("DoActionTaskCentre"), line));
    });
    auto fail = [](const QString& message) { throw RuntimeError(0, message); };
    const QChar dq = QLatin1Char('"');

    QString sWork, sAlias, sTaskId, sParam1, sParam2, sConfig, sServer, sUser;
    std::int16_t iTaskId = 0;
    std::shared_ptr<plat::Dispatchable> api, session, task, variables;

    if (!proc(100, [&] {
            sWork = sActionText;
            sAlias = NextParam(sWork);
            sTaskId = NextParam(sWork);
            sParam1 = NextParam(sWork);
            sParam2 = NextParam(sWork);
        }))
        return false;
    if (!proc(110, [&] {
            bool numeric = true;
            try {
                Value(sTaskId).toDouble();
            } catch (const RuntimeError&) {
                numeric = false;
            }
            if (!numeric)
                fail(QStringLiteral("Unable to convert TaskID value ") + dq + sTaskId + dq +
                     QStringLiteral(" to a number."));
            iTaskId = Value(sTaskId).toInt16();
        }))
        return false;
    if (!proc(120, [&] {
            std::vector<Value> args{Value(sAlias)};
            sConfig =
                requireContainer()
                    .invoke(QStringLiteral("FetchTaskCentreServerAlias"), args, CallKind::Method)
                    .textOrEmpty();
        }))
        return false;
    if (!proc(130, [&] {
            if (sConfig.isEmpty())
                fail(QStringLiteral("Unknown TaskCentre server alias ") + dq + sAlias + dq +
                     QStringLiteral(" in General Lookup/Validation Table KIV_TASKCENTRE_SERVERS"));
            sServer = NextParam(sConfig);
            sUser = NextParam(sConfig);
            sPassword = NextParam(sConfig);
        }))
        return false;
    if (!proc(140, [&] {
            if (!TaskCentreInstalled())
                fail(QStringLiteral(
                    "Unable to invoke TaskCentre.  Is it installed on this workstation?"));
        }))
        return false;
    if (!proc(150, [&] { api = plat::AutomationRegistry::create(kTaskCentreProgId); }))
        return false;
    if (!proc(160, [&] {
            std::vector<Value> args{Value(1), Value(sServer), Value(sUser), Value(sPassword)};
            session = api->invoke(QStringLiteral("Logon"), args, CallKind::Method).toObject();
            if (!session)
                fail(QStringLiteral(
                    "Unable to establish TaskCentre session.  Check Server, User, Password "
                    "params."));
        }))
        return false;
    if (!proc(170, [&] {
            std::vector<Value> args{Value(static_cast<std::int32_t>(iTaskId))};
            task =
                session->invoke(QStringLiteral("OpenTaskItem"), args, CallKind::Method).toObject();
            if (!task)
                fail(QStringLiteral("TaskID ") + dq + sTaskId + dq +
                     QStringLiteral(" does not exist or access denied."));
        }))
        return false;
    if (!proc(180, [&] {
            variables = task->get(QStringLiteral("Variables")).toObject();
            if (!variables)
                fail(QStringLiteral("Unable to access variables collection in TaskCentre API."));
        }))
        return false;
    if (!proc(190, [&] {
            SetTCVar(*variables, QStringLiteral("ID_FROM_KIV"), sKeyValue_);
            SetTCVar(*variables, QStringLiteral("USER_FROM_KIV"), sImisUser_);
            SetTCVar(*variables, QStringLiteral("PARAM1_FROM_KIV"), sParam1);
            SetTCVar(*variables, QStringLiteral("PARAM2_FROM_KIV"), sParam2);
        }))
        return false;
    if (!proc(200, [&] { task->call(QStringLiteral("QueueTask")); })) return false;
    if (!proc(210, [&] {
            plat::DesktopServices& desktop = plat::DesktopServices::current();
            desktop.processEvents();
            variables.reset();
            task.reset();
            session.reset();
            api.reset();
            desktop.processEvents();
        }))
        return false;
    return true;
}

QString ctlAlertDetail::NextParam(QString& sText) {
    QString result;
    Procedure proc(procName("NextParam"));
    proc(100, [&] {
        const qsizetype semicolon = sText.indexOf(QLatin1Char(';'));
        if (semicolon < 0) {
            result = sText;
            sText.clear();
        } else {
            result = sText.left(semicolon);
            sText = sText.mid(semicolon + 1);
        }
    });
    return result;
}

bool ctlAlertDetail::TaskCentreInstalled() {
    bool installed = false;
    Procedure proc(procName("TaskCentreInstalled"));
    proc(100, [&] {
        std::shared_ptr<plat::Dispatchable> api =
            plat::AutomationRegistry::create(kTaskCentreProgId);
        api.reset();
        installed = true;
    });
    return installed;
}

void ctlAlertDetail::SetTCVar(plat::Dispatchable& variables, const QString& sName,
                              const QString& sValue) {
    Procedure proc(procName("SetTCVar"));
    int count = 0;
    proc(100, [&] { count = variables.get(QStringLiteral("Count")).toInt32(); });
    bool found = false;
    for (int i = count - 1; i >= 0 && !found; --i) {
        proc(110, [&] {
            std::vector<Value> args{Value(static_cast<int>(static_cast<std::int16_t>(i)))};
            std::shared_ptr<plat::Dispatchable> variable =
                variables.invoke(QStringLiteral("Item"), args, CallKind::Method).toObject();
            if (!variable) throw RuntimeError::objectNotSet();
            if (variable->get(QStringLiteral("Name")).textOrEmpty() != sName) return;
            if (variable->get(QStringLiteral("VarType")).toInt32() != 0) return;
            const std::int32_t flags = variable->get(QStringLiteral("VarFlags")).toInt32();
            if (flags != 1 && flags != 3) return;
            variable->put(QStringLiteral("ParameterValue"), Value(sValue));
            found = true;
        });
    }
}

}  // namespace kivdetail
