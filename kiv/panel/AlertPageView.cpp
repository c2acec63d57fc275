/*
 * Draws one page of a run's alerts into five fixed places and moves it by one alert per paging
 * click. clear() or holdDisplay() holds places back, show() fills and releases them one at a time,
 * and releaseAll() ends every hold. The scroll control's value decides where show() starts, while
 * iFirstShown_ remembers the page for the click handlers, so the two have to agree once a page
 * stands. show() lets events run between places, so the code after that point must expect a
 * deleted panel or a newer page.
 */
#include "AlertPageView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "kiv/LibraryName.h"
#include "kiv/icons/IconLibrary.h"
#include "kiv/panel/IconPictureBox.h"
#include "kiv/panel/PanelLook.h"
#include "kiv/panel/UpDownControl.h"
#include "kiv/rules/AlertRun.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/ActiveControl.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kiv {

using kivdetail::AlertOutput;
using plat::Procedure;

AlertPageView::AlertPageView(plat::ActiveControl& panel, std::function<void()> redraw)
    : QObject(&panel), panel_(panel), redraw_(std::move(redraw)) {
    for (int i = 0; i < kItems; ++i) {
        auto* item = new kivdetail::ctlAlertDetail(&panel);
        item->setObjectName(QStringLiteral("detDetail(%1)").arg(i));
        item->setContainer(&panel);
        if (i < kShown) {
            item->setGeometry(0, 40 * i, 141, 41);
        } else {
            item->setGeometry(152, 96, 141, 41);
            item->setVisible(false);
        }
        detDetail_[i] = item;
    }

    for (int i = 0; i < kShown; ++i) {
        auto* box = new IconPictureBox(&panel);
        box->setObjectName(QStringLiteral("picAlertIcon(%1)").arg(i));
        box->setGeometry(20, 4 + 41 * i, 32, 32);
        box->raise();  // in front of the items
        picAlertIcon_[i] = box;
    }

    udScrollAlerts_ = new UpDownControl(&panel);
    udScrollAlerts_->setObjectName(QStringLiteral("udScrollAlerts"));
    udScrollAlerts_->setGeometry(52, 212, 20, 25);
    udScrollAlerts_->setAccessibleName(QStringLiteral("Scroll alerts"));
    udScrollAlerts_->arrows()[0]->setAccessibleName(QStringLiteral("Earlier alerts"));
    udScrollAlerts_->arrows()[1]->setAccessibleName(QStringLiteral("Later alerts"));
    connect(udScrollAlerts_, &UpDownControl::DownClick, this,
            &AlertPageView::udScrollAlerts_DownClick);
    connect(udScrollAlerts_, &UpDownControl::UpClick, this, &AlertPageView::udScrollAlerts_UpClick);

    lblMore_ = new QLabel(&panel);
    lblMore_->setObjectName(QStringLiteral("lblMore"));
    lblMore_->setGeometry(76, 216, 53, 17);
    // The labels are read by their texts; the descriptions say what the texts are.
    lblMore_->setAccessibleDescription(QStringLiteral("Alerts shown"));
    lblMore_->setTextFormat(Qt::PlainText);
    lblMore_->setFont(look::arial825());
    lblMore_->setAutoFillBackground(true);
    lblMore_->setBackgroundRole(QPalette::Base);

    lblFixedText_ = new QLabel(&panel);
    lblFixedText_->setObjectName(QStringLiteral("lblFixedText"));
    lblFixedText_->setGeometry(2, 240, 144, 61);
    lblFixedText_->setAccessibleDescription(QStringLiteral("Record overview"));
    // Plain text keeps Qt from guessing rich text, so a tag in the overview is shown as typed.
    lblFixedText_->setTextFormat(Qt::PlainText);
    lblFixedText_->setFont(look::arial825());
    lblFixedText_->setWordWrap(true);
    lblFixedText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFixedText_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblFixedText_->setAutoFillBackground(true);
    lblFixedText_->setBackgroundRole(QPalette::Base);
    lblFixedText_->installEventFilter(this);
}

// The scroll value and iFirstShown_ change together: show() reads the first, the click handlers
// start from the second.
void AlertPageView::backToFirstPage(Procedure& proc, int line) {
    proc(line, [&] { udScrollAlerts_->setValue(1); });
    proc(line + 10, [&] { udScrollAlerts_->setEnabled(false); });
    proc(line + 20, [&] { iFirstShown_ = 1; });
}

void AlertPageView::holdDisplay() {
    // A place holding the focus is not held: emptied, its hidden button passes the focus on.
    const QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < kItems; ++i)
        if (!focus || !detDetail_[i]->isAncestorOf(focus)) hold(i);
    // Events that run before the page is shown (a long rule, a message) show what it holds.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // Connects once per hold. A second connection would overwrite the stored handle of the first,
    // which unhookEvents() could then no longer disconnect.
    if (dispatcher && !awake_) {
        awake_ =
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &AlertPageView::releaseAll);
        aboutToBlock_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                &AlertPageView::releaseAll);
    }
}

void AlertPageView::clear() {
    // The hold has to come before the emptying, or each place would go blank on screen before
    // show() fills it again.
    holdDisplay();
    for (int i = 0; i < kItems; ++i) detDetail_[i]->ClearAll();
    for (int i = 0; i < kShown; ++i) setIconBox(i, 0, std::nullopt);
    // A notice's tooltip would otherwise stay over the first alert of the next record.
    detDetail_[0]->setToolTip(QString());
}

void AlertPageView::hold(int place) {
    // Repeated calls do nothing, so each holdDisplay() on the item is matched by one
    // releaseDisplay().
    if (held_[place]) return;
    held_[place] = true;
    detDetail_[place]->holdDisplay();
}

void AlertPageView::release(int place) {
    if (!held_[place]) return;
    // The flag has to fall before setIconBox(), which returns early for a held place. Its call
    // with two empty values only applies what was gathered during the hold. Place 5 has no icon
    // box.
    held_[place] = false;
    detDetail_[place]->releaseDisplay();
    if (place < kShown) setIconBox(place, std::nullopt, std::nullopt);
}

void AlertPageView::unhookEvents() {
    disconnect(awake_);
    disconnect(aboutToBlock_);
    awake_ = {};
    aboutToBlock_ = {};
}

void AlertPageView::releaseAll() {
    unhookEvents();
    for (int i = 0; i < kItems; ++i) release(i);
}

// Later values replace earlier ones, and an empty argument leaves the gathered one alone. If place
// 2 is held, clear() gathers icon 0, show() then gathers icon 7 and visible, and the release sets
// picture 7 once without 0 ever being drawn.
void AlertPageView::setIconBox(int place, std::optional<int> icon, std::optional<bool> visible) {
    PendingIcon& p = pendingIcons_[place];
    if (icon) p.icon = icon;
    if (visible) p.visible = visible;
    if (held_[place]) return;
    if (p.icon) picAlertIcon_[place]->setIcon(*p.icon);
    if (p.visible) picAlertIcon_[place]->setVisible(*p.visible);
    p = PendingIcon{};
}

// With 12 alerts and the scroll value at 3, startsOver() tests 12 - 4 < 3 and keeps the page; the
// maximum becomes 8, last is 7 and five places are filled. At value 9 the test 8 < 9 sends the
// page back to 1. With 3 alerts the page is 1 to 3, and places 3 to 5 are released at once. With
// none, first is 1 and last 0, so no place is filled.
bool AlertPageView::show(Procedure& proc, const AlertRun& run,
                         const std::function<bool()>& stillCurrent) {
    QPointer<QObject> self(this);
    UpDownControl* ud = udScrollAlerts_;
    int first = 0;
    int last = 0;
    const int count = run.alertCount();
    proc(150, [&] { ud->setMin(1); });
    proc(160, [&] {
        if (page::startsOver(count, ud->Value())) {
            ud->setValue(1);
            iFirstShown_ = 1;
        }
    });
    proc(170, [&] { first = ud->Value(); });
    if (page::scrolls(count)) {
        proc(180, [&] { ud->setMax(page::scrollMax(count)); });
        proc(190, [&] { ud->setEnabled(true); });
        proc(200, [&] { lblMore_->setText(page::moreText(first, count)); });
        proc(210, [&] { last = page::lastShown(first, count); });
    } else {
        proc(220, [&] { ud->setMax(page::scrollMax(count)); });
        proc(230, [&] { ud->setEnabled(false); });
        proc(240, [&] { lblMore_->setText(page::moreText(ud->Value(), count)); });
        proc(250, [&] { last = page::lastShown(first, count); });
    }

    // From here the places are filled one by one; those left over show empty now.
    unhookEvents();
    const int filled = first <= last ? std::min(last - first + 1, int{kShown}) : 0;
    for (int p = filled; p < kItems; ++p) release(p);

    int place = 0;
    while (place < kShown && first <= last) {
        int icon = 0;
        proc(260, [&] {
            // Alert numbers count from 1, run slots from 0: alert 3 sits in slot 2.
            const AlertOutput record = run.alert(first - 1);
            icon = record.iIcon;
            detDetail_[place]->SetAll(record);
            detDetail_[place]->setVisible(true);
        });
        proc(270, [&] {
            if (icon > 0 && icon <= IconLibrary::count())
                setIconBox(place, icon, true);
            else
                setIconBox(place, 0, false);
        });
        // Released only after item and icon are both set, so the place changes on screen in one
        // step.
        release(place);
        ++first;
        ++place;
        proc(280, [&] { plat::DesktopServices::current().processEvents(); });
        // The panel may be gone, or a refresh that ran meanwhile may have drawn the page.
        if (!self) return false;
        // Comes after the test of self, because the members are gone once the panel is deleted.
        // The release keeps places from staying held when the loop ends early.
        if (!stillCurrent()) {
            releaseAll();
            return false;
        }
    }
    releaseAll();
    return true;
}

void AlertPageView::showNotice(Procedure& proc, int line, const QString& text,
                               const QString& description, int icon) {
    kivdetail::ctlAlertDetail* notice = detDetail_[0];
    // A held place would keep the notice back, so the hold ends first.
    releaseAll();
    proc(line, [&] { notice->setKeyValue(QStringLiteral("0")); });
    proc(line + 10, [&] { notice->setAlertType(QStringLiteral("ID")); });
    proc(line + 20, [&] { notice->setKeyword(text); });
    proc(line + 30, [&] { notice->setToolTip(text); });
    proc(line + 40, [&] { notice->setDescription(description); });
    proc(line + 50, [&] { notice->setIcon(static_cast<std::int16_t>(icon)); });
    proc(line + 60, [&] { setIconBox(0, icon, std::nullopt); });
    proc(line + 70, [&] { notice->setVisible(true); });
}

void AlertPageView::setOverview(const QString& text) {
    lblFixedText_->setText(text);
}

// Goes through all slots, not just the page shown. One hidden item serves every record, so each
// must be set before PerformAutomation() and is overwritten by the next.
void AlertPageView::automate(const AlertRun& run) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.AlertAutomation"));
    kivdetail::ctlAlertDetail* performer = detDetail_[kShown];
    for (int slot = 0; slot < AlertRun::kSlots; ++slot) {
        if (!AlertRun::wantsAutomation(run.alert(slot))) continue;
        const AlertOutput record = run.alert(slot);
        proc(100, [&] { performer->SetAll(record); });
        proc(110, [&] { performer->PerformAutomation(); });
    }
}

void AlertPageView::hideIcon(int place) {
    // A place outside 0 to 4 has no icon box and is ignored. For a held place the hiding waits
    // until the release; the picture is kept.
    if (place >= 0 && place < kShown) setIconBox(place, std::nullopt, false);
}

void AlertPageView::fitTo(int width, int height) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.UserControl_Resize"), Procedure::Style::Silent);
    int w = width;
    int h = height;
    // These lower limits keep the label at least 1 pixel wide and high: at x 2, w is at least 7,
    // and 7 - 2 - 4 = 1.
    proc(100, [&] {
        if (lblFixedText_->x() + 5 > w) w = lblFixedText_->x() + 5;
        if (lblFixedText_->y() + 5 > h) h = lblFixedText_->y() + 5;
    });
    proc(110,
         [&] { lblFixedText_->resize(w - lblFixedText_->x() - 4, h - lblFixedText_->y() - 4); });
    // Every place follows the panel's width; a width that would be negative is not applied.
    for (int i = 0; i < kItems; ++i) {
        proc(120, [&] {
            const int itemWidth = w - detDetail_[i]->x() - 4;
            // Place 5 stands at x 152, so a panel 149 wide gives 149 - 152 - 4 = -7, and the throw
            // skips that resize.
            if (itemWidth < 0)
                throw plat::RuntimeError(380, QStringLiteral("Invalid property value"));
            detDetail_[i]->resize(itemWidth, detDetail_[i]->height());
        });
    }
}

std::vector<QWidget*> AlertPageView::arrowOrder() const {
    std::vector<QWidget*> order;
    for (int place = 0; place < kShown; ++place)
        for (QWidget* button : detDetail_[place]->buttons()) order.push_back(button);
    for (QWidget* arrow : udScrollAlerts_->arrows()) order.push_back(arrow);
    return order;
}

void AlertPageView::udScrollAlerts_DownClick() {
    Procedure proc(QStringLiteral("KIV.ctlKIV.udScrollAlerts_DownClick"));
    QPointer<QObject> self(this);
    // The step counts from the page last recorded, not from where the control's own value may
    // stand.
    proc(100, [&] { udScrollAlerts_->setValue(iFirstShown_); });
    proc(110, [&] {
        // Down means later alerts: from 3 with a maximum of 8 the page moves to 4 and is redrawn.
        // At the maximum nothing is redrawn.
        if (udScrollAlerts_->Value() < udScrollAlerts_->Max()) {
            udScrollAlerts_->setValue(udScrollAlerts_->Value() + 1);
            redraw_();
        }
    });
    // The redraw may let events run that delete the panel, and this object with it.
    if (!self) return;
    // Read back after the redraw, which may have moved the value, for instance to 1 when a rerun
    // left fewer alerts.
    proc(120, [&] { iFirstShown_ = udScrollAlerts_->Value(); });
}

// The mirror of the down click with 1 as the lower end: 3 becomes 2, and at 1 there is no redraw.
void AlertPageView::udScrollAlerts_UpClick() {
    Procedure proc(QStringLiteral("KIV.ctlKIV.udScrollAlerts_UpClick"));
    QPointer<QObject> self(this);
    proc(100, [&] { udScrollAlerts_->setValue(iFirstShown_); });
    proc(110, [&] {
        if (udScrollAlerts_->Value() > 1) {
            udScrollAlerts_->setValue(udScrollAlerts_->Value() - 1);
            redraw_();
        }
    });
    if (!self) return;
    proc(120, [&] { iFirstShown_ = udScrollAlerts_->Value(); });
}

bool AlertPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblFixedText_ && event->type() == QEvent::MouseButtonDblClick)
        lblFixedText_DblClick();
    return QObject::eventFilter(watched, event);
}

void AlertPageView::lblFixedText_DblClick() {
    Procedure proc(QStringLiteral("KIV.ctlKIV.lblFixedText_DblClick"), Procedure::Style::Silent);
    proc(100, [&] {
        plat::showMessage(kLibrary, lblFixedText_->text(), plat::MsgButtons::OK,
                          plat::MsgIcon::Information, QStringLiteral("Overview text"));
    });
}

}  // namespace kiv
