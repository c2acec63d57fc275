#pragma once
// The panel's page of alerts: the five items with the icon boxes in front of them, the hidden
// sixth item that automates, the scroll control with the position text, and the overview text
// under them. It shows one page of a rule run's alerts, pages through them, shows the notices
// that stand in place of the alerts, and hands the alerts that ask for it to the automating item.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/panel/AlertPage.h"

class QLabel;

namespace kivdetail {
class ctlAlertDetail;
}
namespace plat {
class ActiveControl;
class Procedure;
}  // namespace plat

namespace kiv {

class AlertRun;
class IconPictureBox;
class UpDownControl;

class KIV_EXPORT AlertPageView : public QObject {
    Q_OBJECT
  public:
    static constexpr int kShown = page::kShown;  // places 0 to 4 shown
    static constexpr int kItems = kShown + 1;    // and place 5, which automates

    // Builds the page's elements on `panel`, which the items call back by name; `redraw` brings
    // the display up to date after a paging click changed the page (the panel's refresh without
    // force).
    AlertPageView(plat::ActiveControl& panel, std::function<void()> redraw);
    AlertPageView(const AlertPageView&) = delete;
    AlertPageView& operator=(const AlertPageView&) = delete;

    // The first alert of the page (1 before a rule run).
    int firstShown() const { return iFirstShown_; }
    // Back to the first page with the scroll control disabled, as statements `line` to
    // `line` + 20 of `proc` (a notice for a record).
    void backToFirstPage(plat::Procedure& proc, int line);
    void setFirstShown(int first) { iFirstShown_ = first; }

    // From here until the page is shown, or until events run first, the places keep what they
    // show and take no clicks; what changes meanwhile (emptied items, hidden icon boxes) shows
    // then, and a place filled again with what it showed is not drawn again.
    void holdDisplay();
    // Empties the six items and the icon boxes (their visibility unchanged), the display held.
    void clear();
    // Shows the page of `run`'s alerts that the scroll control points at, with the scroll
    // control and the position text, as statements 150 to 280 of `proc`. Pending events run
    // after each item; `stillCurrent` then tells whether this page is still wanted. Returns
    // false when it is not (a refresh that ran meanwhile drew the current page). Places after
    // the last one shown show empty from the start; the others until they are filled keep
    // what they showed and take no clicks.
    bool show(plat::Procedure& proc, const AlertRun& run,
              const std::function<bool()>& stillCurrent);
    // A notice in place of the alerts, on place 0 as statements `line` to `line` + 70 of
    // `proc`: the item's keyword and tooltip `text`, its description `description`, its icon
    // (also in the icon box) `icon`; the item's window becomes visible.
    void showNotice(plat::Procedure& proc, int line, const QString& text,
                    const QString& description, int icon);
    // The overview text under the alerts.
    void setOverview(const QString& text);
    // Hands every alert of `run` that asks to act by itself to the hidden item, in slot order.
    void automate(const AlertRun& run);
    // Hides the icon box of a place whose slot was emptied (no place: nothing).
    void hideIcon(int place);
    // Lays the overview text and the items out over a panel of `width` by `height`.
    void fitTo(int width, int height);

    // The elements the arrow keys move among, in their order: each shown place's action and
    // clipboard buttons, then the paging arrows.
    std::vector<QWidget*> arrowOrder() const;
    // The elements (the panel's look and its keyboard order use them).
    QLabel* moreLabel() const { return lblMore_; }
    QLabel* overviewLabel() const { return lblFixedText_; }

    void udScrollAlerts_DownClick();
    void udScrollAlerts_UpClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void lblFixedText_DblClick();
    // The display of a place waits for its filling (see clear()); release shows what the
    // place's item and icon box hold.
    void hold(int place);
    void release(int place);
    void releaseAll();
    // Events no longer release the held places.
    void unhookEvents();
    // The icon box of `place`: its picture and visibility, at once or when the place is
    // released.
    void setIconBox(int place, std::optional<int> icon, std::optional<bool> visible);

    plat::ActiveControl& panel_;
    std::function<void()> redraw_;
    int iFirstShown_ = 0;
    std::array<kivdetail::ctlAlertDetail*, kItems> detDetail_{};
    std::array<IconPictureBox*, kShown> picAlertIcon_{};
    UpDownControl* udScrollAlerts_ = nullptr;
    QLabel* lblMore_ = nullptr;
    QLabel* lblFixedText_ = nullptr;

    struct PendingIcon {
        std::optional<int> icon;
        std::optional<bool> visible;
    };
    std::array<bool, kItems> held_{};
    std::array<PendingIcon, kShown> pendingIcons_{};
    // While places are held and before the page is shown: events about to run release them.
    QMetaObject::Connection awake_, aboutToBlock_;
};

}  // namespace kiv
