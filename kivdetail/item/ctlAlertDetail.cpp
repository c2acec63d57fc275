/*
 * Builds the alert item's widgets and keeps the alert's values behind its properties. The values
 * live in d_->record; setters store there and, where an element shows the value, pass it to
 * d_->display before a change signal goes out. followChanges ties some of these signals to the
 * names screen readers use. ClearAll and SetAll run through the field table kAlertFields under a
 * hold, so the elements take on the outcome in one go.
 */
#include "ctlAlertDetail.h"

#include <QFont>
#include <QPalette>

#include "ActionType.h"
#include "AlertFields.h"
#include "ItemLook.h"
#include "ItemModule.h"
#include "ctlAlertDetailPrivate.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kivdetail {

using namespace look;
using plat::Procedure;
using plat::RuntimeError;

namespace {

// Stores `value` in `slot`; false when it held that value already.
template <class T>
bool store(T& slot, const T& value) {
    // For texts a null and an empty QString compare equal, so replacing one by the other counts as
    // no change and sets off no signal.
    if (slot == value) return false;
    slot = value;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction

ctlAlertDetail::ctlAlertDetail(QWidget* parent)
    : plat::ActiveControl(parent), d_(std::make_unique<Private>()) {
    // The widgets must exist and be attached before anything touches the display, and the
    // connections before ClearAll, whose changes then already reach the accessible names.
    buildForm();
    followChanges();
    HookWindow();
    ClearAll();
}

ctlAlertDetail::~ctlAlertDetail() {
    // Done in the body, while d_ still exists; it is destroyed after this, and the child widgets
    // only in the base class.
    UnhookWindow();
}

void ctlAlertDetail::buildForm() {
    resize(144, 41);
    // Without this the palette's background colour set next would not be painted.
    setAutoFillBackground(true);
    setBackground(this, systemColour(kWindowBackground));

    // A reference to the member, so the assignment below fills d_->cmdAction itself; the other
    // elements are made the same way.
    QPushButton*& cmdAction = d_->cmdAction;
    cmdAction = new QPushButton(QStringLiteral("!"), this);
    cmdAction->setObjectName(QStringLiteral("cmdAction"));
    cmdAction->setGeometry(0, 0, 17, 21);
    QFont actionFont(QStringLiteral("Arial"));
    actionFont.setPointSizeF(9);
    actionFont.setBold(true);
    cmdAction->setFont(actionFont);
    cmdAction->setToolTip(QStringLiteral("Perform a predefined action associated with this alert"));

    QPushButton*& cmdClip = d_->cmdClip;
    cmdClip = new QPushButton(QStringLiteral("C"), this);
    cmdClip->setObjectName(QStringLiteral("cmdClip"));
    // Starts at 20 where cmdAction ends at 21: the two share one pixel row and together fill the
    // height of 41.
    cmdClip->setGeometry(0, 20, 17, 21);
    QFont clipFont(QStringLiteral("Arial"));
    clipFont.setPointSizeF(9);
    cmdClip->setFont(clipFont);
    cmdClip->setToolTip(
        QStringLiteral("Copy predefined information from this alert to the Windows clipboard"));

    // Attached before nameButtons below, which asks the display for the enabled state and so reads
    // these pointers.
    d_->display.attach(ItemDisplay::Action, cmdAction);
    d_->display.attach(ItemDisplay::Clip, cmdClip);
    for (QPushButton* button : {cmdAction, cmdClip}) {
        // Graphical buttons: the background colour is drawn.
        button->setAutoFillBackground(true);
        setBackground(button, systemColour(k3DHighlight));
        // The keyboard reaches them (the panel's arrow keys), a click leaves the focus alone.
        button->setFocusPolicy(Qt::TabFocus);
    }
    nameButtons();
    // Space on a focused button clicks it. A mouse click never comes here: the elements' own
    // mouse handlers take its release (ItemMouse.cpp).
    connect(cmdAction, &QPushButton::clicked, this, [this] {
        Procedure proc(procName("cmdAction_Click"), Procedure::Style::Silent);
        proc(100, [&] { PerformAction(); });
    });
    connect(cmdClip, &QPushButton::clicked, this, [this] {
        Procedure proc(procName("cmdClip_Click"), Procedure::Style::Silent);
        proc(100, [&] { CopyToClipboard(); });
    });

    QLabel*& picAlert = d_->picAlert;
    picAlert = new QLabel(this);
    picAlert->setObjectName(QStringLiteral("picAlert"));
    picAlert->setGeometry(20, 4, 32, 32);
    picAlert->setAccessibleName(QStringLiteral("Alert icon"));
    picAlert->setAutoFillBackground(true);
    QPalette picPalette = picAlert->palette();
    picPalette.setColor(QPalette::Window, systemColour(kWindowBackground));
    picPalette.setColor(QPalette::WindowText, systemColour(kWindowText));
    picAlert->setPalette(picPalette);
    picAlert->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picAlert->setPixmap(defaultIcon());

    // Captioned with the stored keyword from the start: setters that change nothing return
    // early, so ClearAll's empty keyword would not replace a design caption.
    QLabel*& lblKeyword = d_->lblKeyword;
    lblKeyword = new QLabel(d_->record.sKeyword, this);
    lblKeyword->setObjectName(QStringLiteral("lblKeyword"));
    lblKeyword->setGeometry(56, 0, 85, 41);
    QFont keywordFont(QStringLiteral("Arial"));
    keywordFont.setPointSizeF(8.25);
    lblKeyword->setFont(keywordFont);
    lblKeyword->setAutoFillBackground(true);
    QPalette keywordPalette = lblKeyword->palette();
    keywordPalette.setColor(QPalette::Window, systemColour(kWindowBackground));
    keywordPalette.setColor(QPalette::WindowText, systemColour(kWindowText));
    lblKeyword->setPalette(keywordPalette);
    // Keeps a keyword literal; by default a label guesses the format and might render HTML found
    // in the text.
    lblKeyword->setTextFormat(Qt::PlainText);
    lblKeyword->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblKeyword->setWordWrap(true);

    d_->display.attach(ItemDisplay::Picture, picAlert);
    d_->display.attach(ItemDisplay::Keyword, lblKeyword);

    // The buttons and the icon box have windows of their own: what they do not handle goes no
    // further, in particular not to the item's surface (a disabled button reacts to nothing).
    for (QWidget* w : {static_cast<QWidget*>(cmdAction), static_cast<QWidget*>(cmdClip),
                       static_cast<QWidget*>(picAlert)})
        w->setAttribute(Qt::WA_NoMousePropagation);

    // The elements' own mouse handlers (ItemMouse.cpp). The window hook, installed later, sees
    // events first.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(cmdAction),
                       static_cast<QObject*>(cmdClip), static_cast<QObject*>(picAlert),
                       static_cast<QObject*>(lblKeyword)})
        o->installEventFilter(this);
}

// Screen readers read the item by its keyword and describe it by its description, and read the
// buttons by what they copy and do.
void ctlAlertDetail::followChanges() {
    // The names follow the signal at once, even while the display is held and the label still
    // shows the old keyword.
    connect(this, &ctlAlertDetail::keywordChanged, this, [this](const QString& keyword) {
        setAccessibleName(keyword);
        d_->lblKeyword->setAccessibleName(keyword);
    });
    connect(this, &ctlAlertDetail::descriptionChanged, this, [this](const QString& description) {
        setAccessibleDescription(description);
        d_->lblKeyword->setAccessibleDescription(description);
    });
    // Covers a new description; a button that becomes enabled or disabled is renamed by
    // applyButtonRule.
    connect(this, &ctlAlertDetail::clipboardDescriptionChanged, this, &ctlAlertDetail::nameButtons);
    connect(this, &ctlAlertDetail::actionDescriptionChanged, this, &ctlAlertDetail::nameButtons);
}

// The buttons read as what they do, not as "!" and "C": an enabled one by the alert's
// description of it, a disabled one by what it would do.
void ctlAlertDetail::nameButtons() {
    const AlertOutput& r = d_->record;
    // Asked of the display and not of the widget, so that a state noted during a hold already
    // counts: enabled with "Order number" reads "Copy: Order number".
    d_->cmdClip->setAccessibleName(
        d_->display.isEnabled(ItemDisplay::Clip)
            ? QStringLiteral("Copy: ") + r.sClipboardDescription
            : QStringLiteral("Copy: copy this alert's text to the clipboard"));
    d_->cmdAction->setAccessibleName(d_->display.isEnabled(ItemDisplay::Action)
                                         ? QStringLiteral("Action: ") + r.sActionDescription
                                         : QStringLiteral("Action: perform this alert's action"));
}

// ---------------------------------------------------------------------------------------------
// Filling and emptying

void ctlAlertDetail::ClearAll() {
    Procedure proc(procName("ClearAll"), Procedure::Style::Silent);
    // Holds are counted: when a caller already holds the display, a ClearAll followed by SetAll
    // notes hidden and then shown, and only the last value reaches the widgets.
    const DisplayHold hold(*this);
    int line = 100;
    proc(line, [&] { setItemVisible(false); });
    for (const AlertField& f : kAlertFields) {
        if (!f.item.cleared) continue;
        // Raised only for a field that is cleared, so the step numbers run without gaps: hiding is
        // 100, the first cleared field 110, the second 120.
        line += 10;
        proc(line, [&] { f.put(*this, f.clearValue()); });
    }
}

void ctlAlertDetail::SetAll(const AlertOutput& aoOutput) {
    Procedure proc(procName("SetAll"), Procedure::Style::Silent);
    const DisplayHold hold(*this);
    // Keyword comes before TitleText, so an empty title takes the record's own keyword.
    int line = 100;
    for (const AlertField& f : kAlertFields) {
        if (!f.item.bySetAll) continue;
        proc(line, [&] { f.apply(*this, aoOutput); });
        // Raised after the step, unlike in ClearAll: three fields would take 100, 110 and 120, and
        // showing the item 130.
        line += 10;
    }
    // Comes last and replaces the visibility that applyButtonRule noted for a button, so a button
    // whose text was set empty ends up visible but disabled and in the highlight colour.
    proc(line, [&] { setItemVisible(true); });
}

void ctlAlertDetail::holdDisplay() {
    d_->display.hold();
}

void ctlAlertDetail::releaseDisplay() {
    d_->display.release();
}

bool ctlAlertDetail::displayHeld() const {
    return d_->display.held();
}

const AlertOutput& ctlAlertDetail::values() const {
    // A reference to the live record: later setters change what the caller sees, and it ends with
    // the item.
    return d_->record;
}

std::vector<QWidget*> ctlAlertDetail::buttons() const {
    return {d_->cmdAction, d_->cmdClip};
}

// ---------------------------------------------------------------------------------------------
// Properties

std::int32_t ctlAlertDetail::Seqn() const {
    return d_->record.lSeqn;
}
void ctlAlertDetail::setSeqn(std::int32_t value) {
    d_->record.lSeqn = value;
}

bool ctlAlertDetail::Visible() const {
    // The item's own flag, separate from QWidget::isVisible; during a hold it may be ahead of what
    // the elements show.
    return d_->visible;
}
void ctlAlertDetail::setItemVisible(bool value) {
    Procedure proc(procName("Visible"), Procedure::Style::Silent);
    bool changed = false;
    // The answer of store decides only about the signal; the elements are set in any case, because
    // applyButtonRule may have hidden a button since the flag last changed.
    proc(100, [&] { changed = store(d_->visible, value); });
    proc(110, [&] { d_->display.setVisible(ItemDisplay::Action, value); });
    proc(120, [&] { d_->display.setVisible(ItemDisplay::Clip, value); });
    proc(130, [&] { d_->display.setVisible(ItemDisplay::Picture, value); });
    proc(140, [&] { d_->display.setVisible(ItemDisplay::Keyword, value); });
    if (changed) emit itemVisibleChanged(value);
}

void ctlAlertDetail::setKIVImage(const QPixmap& picture) {
    Procedure proc(procName("KIVImage"), Procedure::Style::NoSource);
    // Goes straight to the label, past the display, so a hold does not delay it; nothing is kept
    // in the record.
    proc(100, [&] { d_->picAlert->setPixmap(picture); });
}

std::int16_t ctlAlertDetail::Icon() const {
    return d_->record.iIcon;
}
void ctlAlertDetail::setIcon(std::int16_t value) {
    // Keeps only the number; the picture itself comes through setKIVImage.
    if (store(d_->record.iIcon, value)) emit iconChanged(value);
}

QString ctlAlertDetail::Keyword() const {
    return d_->record.sKeyword;
}
void ctlAlertDetail::setKeyword(const QString& value) {
    // An unchanged keyword ends here, without touching the label or sending the signal that
    // renames the item.
    if (d_->record.sKeyword == value) return;
    Procedure proc(procName("Keyword"), Procedure::Style::Silent);
    proc(100, [&] { d_->record.sKeyword = value; });
    proc(110, [&] { d_->display.setKeywordText(value); });
    emit keywordChanged(value);
}

QString ctlAlertDetail::ToolTipText() const {
    return d_->record.sTooltipText;
}
void ctlAlertDetail::setToolTipText(const QString& value) {
    if (d_->record.sTooltipText == value) return;
    Procedure proc(procName("ToolTipText"), Procedure::Style::Silent);
    proc(100, [&] { d_->record.sTooltipText = value; });
    // One text for the icon and the keyword; the buttons take their tooltips from their own
    // descriptions.
    proc(110, [&] { d_->display.setToolTip(ItemDisplay::Picture, value); });
    proc(120, [&] { d_->display.setToolTip(ItemDisplay::Keyword, value); });
    emit toolTipTextChanged(value);
}

QString ctlAlertDetail::TitleText() const {
    return d_->record.sTitleText;
}
// With keyword "Late" an empty title is stored as "Late", so the keyword must be set before an
// empty title.
void ctlAlertDetail::setTitleText(const QString& value) {
    // A copy of the keyword of this moment: a later keyword does not change it.
    store(d_->record.sTitleText, value.isEmpty() ? d_->record.sKeyword : value);
}

QString ctlAlertDetail::AlertType() const {
    return d_->record.sEventType;
}
void ctlAlertDetail::setAlertType(const QString& value) {
    store(d_->record.sEventType, value);
}

QString ctlAlertDetail::KeyValue() const {
    return d_->record.sKeyValue;
}
void ctlAlertDetail::setKeyValue(const QString& value) {
    store(d_->record.sKeyValue, value);
}

QString ctlAlertDetail::Description() const {
    return d_->record.sDescription;
}
void ctlAlertDetail::setDescription(const QString& value) {
    // No element shows this text; the signal passes it to the accessible description, and
    // ZoomDetails reads it from the record.
    if (store(d_->record.sDescription, value)) emit descriptionChanged(value);
}

std::int16_t ctlAlertDetail::Rank() const {
    return d_->record.iRank;
}
void ctlAlertDetail::setRank(std::int16_t value) {
    d_->record.iRank = value;
}

// Visible shows a button whatever its text, so the rule is applied on every setting of the
// button's text, changed or not.
void ctlAlertDetail::applyButtonRule(ItemDisplay::Element button, bool hasText) {
    // With text the button is shown, enabled and given the window background; without, it is
    // hidden, disabled and given the highlight colour.
    d_->display.setVisible(button, hasText);
    d_->display.setEnabled(button, hasText);
    d_->display.setBackground(button, systemColour(hasText ? kWindowBackground : k3DHighlight));
    // Last, because the names depend on the enabled state noted above.
    nameButtons();
}

QString ctlAlertDetail::ClipboardText() const {
    return d_->record.sClipboardText;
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
    bool changed = false;
    // Blanks around the text are dropped before comparing, so " A1 " after "A1" is no change and
    // blanks alone count as no text.
    proc(100, [&] { changed = store(d_->record.sClipboardText, trimBlanks(value)); });
    proc(110, [&] { applyButtonRule(ItemDisplay::Clip, !d_->record.sClipboardText.isEmpty()); });
    // Sent after the button is in order, with the trimmed text and not the caller's value.
    if (changed) emit clipboardTextChanged(d_->record.sClipboardText);
}

QString ctlAlertDetail::ClipboardDescription() const {
    return d_->record.sClipboardDescription;
}
void ctlAlertDetail::setClipboardDescription(const QString& value) {
    // The fallback is put in before the comparison, so a second empty value is recognised as
    // unchanged.
    const QString stored = value.isEmpty() ? QStringLiteral("Clipboard text available") : value;
    if (d_->record.sClipboardDescription == stored) return;
    Procedure proc(procName("ClipboardDescription"), Procedure::Style::Silent);
    proc(100, [&] { d_->record.sClipboardDescription = stored; });
    proc(110, [&] { d_->display.setToolTip(ItemDisplay::Clip, stored); });
    emit clipboardDescriptionChanged(stored);
}

QString ctlAlertDetail::ActionText() const {
    return d_->record.sActionText;
}
void ctlAlertDetail::setActionText(const QString& value) {
    Procedure proc(procName("ActionText"), Procedure::Style::Silent);
    bool changed = false;
    // Trimmed like the clipboard text, so an action of blanks alone leaves the button disabled.
    proc(100, [&] { changed = store(d_->record.sActionText, trimBlanks(value)); });
    proc(110, [&] { applyButtonRule(ItemDisplay::Action, !d_->record.sActionText.isEmpty()); });
    if (changed) emit actionTextChanged(d_->record.sActionText);
}

QString ctlAlertDetail::ActionDescription() const {
    return d_->record.sActionDescription;
}
void ctlAlertDetail::setActionDescription(const QString& value) {
    // The same text goes into the record, the tooltip and the signal, so listeners get the
    // fallback and not the empty value.
    const QString stored = value.isEmpty() ? QStringLiteral("Action available") : value;
    if (d_->record.sActionDescription == stored) return;
    Procedure proc(procName("ActionDescription"), Procedure::Style::Silent);
    proc(100, [&] { d_->record.sActionDescription = stored; });
    proc(110, [&] { d_->display.setToolTip(ItemDisplay::Action, stored); });
    emit actionDescriptionChanged(stored);
}

QString ctlAlertDetail::ActionType() const {
    return d_->record.sActionType;
}
void ctlAlertDetail::setActionType(const QString& value) {
    // Normalised before the comparison, so the record holds the normalised form and not the
    // caller's spelling.
    store(d_->record.sActionType, normalisedActionType(value));
}

bool ctlAlertDetail::AutoPopup() const {
    return d_->record.bAutoPopup;
}
void ctlAlertDetail::setAutoPopup(bool value) {
    // Just stored, like the three switches after it: setting one neither acts nor sends a signal.
    d_->record.bAutoPopup = value;
}

bool ctlAlertDetail::AutoClipboard() const {
    return d_->record.bAutoClipboard;
}
void ctlAlertDetail::setAutoClipboard(bool value) {
    d_->record.bAutoClipboard = value;
}

bool ctlAlertDetail::AutoAction() const {
    return d_->record.bAutoAction;
}
void ctlAlertDetail::setAutoAction(bool value) {
    d_->record.bAutoAction = value;
}

bool ctlAlertDetail::PlaySound() const {
    return d_->record.bPlaySound;
}
void ctlAlertDetail::setPlaySound(bool value) {
    d_->record.bPlaySound = value;
}

void ctlAlertDetail::setImisUser(const QString& value) {
    // Sends no signal; values() hands it out with the rest of the record.
    store(d_->record.sImisUser, value);
}

std::int16_t ctlAlertDetail::Test() {
    return 1;
}

}  // namespace kivdetail
