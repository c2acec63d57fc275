// The form, the mouse table with real mouse events, the context menu, the zoom view and the
// clipboard copy.
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include "ItemFixture.h"
#include "platform/RuntimeError.h"

namespace {

using DisplayTest = ItemFixture;

// Joins the entries of all recorded menus in order, so a test clears the desktop between menus
// when it compares one of them or takes an entry by index.
std::vector<std::pair<QString, bool>> menuEntries(const plat::RecordingDesktopServices& d) {
    std::vector<std::pair<QString, bool>> entries;
    for (const auto& e : d.events())
        if (e.kind == Kind::PopupMenu)
            for (const auto& m : e.entries) entries.emplace_back(m.caption, m.enabled);
    return entries;
}

// Each comparison adds 0 or 1.
int menuCount(const plat::RecordingDesktopServices& d) {
    int n = 0;
    for (const auto& e : d.events()) n += e.kind == Kind::PopupMenu;
    return n;
}

TEST_F(DisplayTest, FormElementsHaveTheirPlacesSizesAndFonts) {
    struct Place {
        const char* name;
        QRect geometry;
    };
    // The buttons share one pixel row: the first covers rows 0 to 20 and the second starts at 20,
    // so together they fill the item's height of 20 + 21 = 41.
    for (const Place& p :
         {Place{"cmdAction", {0, 0, 17, 21}}, Place{"cmdClip", {0, 20, 17, 21}},
          Place{"picAlert", {20, 4, 32, 32}}, Place{"lblKeyword", {56, 0, 85, 41}}})
        EXPECT_EQ(element(p.name)->geometry(), p.geometry) << p.name;
    EXPECT_EQ(item.size(), QSize(144, 41));
    EXPECT_EQ(element<QPushButton>("cmdAction")->text(), "!");
    EXPECT_TRUE(element("cmdAction")->font().bold());
    EXPECT_EQ(element<QPushButton>("cmdClip")->text(), "C");
    EXPECT_FALSE(element("cmdClip")->font().bold());
    EXPECT_EQ(element("lblKeyword")->font().pointSizeF(), 8.25);
    EXPECT_EQ(element("lblKeyword")->font().family(), "Arial");
    // The built-in icon shows until the container assigns a picture.
    EXPECT_EQ(element<QLabel>("picAlert")->pixmap().size(), QSize(32, 32));
    // The item's background is the palette's Base colour, the one the clipboard flash has to
    // restore.
    EXPECT_EQ(item.palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Base));
}

TEST_F(DisplayTest, MenuEnablesItsEntriesByTheItemsTexts) {
    // Cleared: only the zoom view (". . .") and Cancel.
    QTest::mouseClick(&item, Qt::RightButton, {}, QPoint(100, 20));
    using E = std::vector<std::pair<QString, bool>>;
    // A cleared item holds the placeholder ". . ." as its description, which counts as text and
    // keeps the zoom entry enabled.
    EXPECT_EQ(menuEntries(desktop), (E{{"&Zoom details", true},
                                       {"Clipboard", false},
                                       {"Perform &action", false},
                                       {"Cancel", true}}));
    desktop.clear();
    item.SetAll(fullRecord());
    QTest::mouseClick(element("lblKeyword"), Qt::RightButton);
    EXPECT_EQ(menuEntries(desktop), (E{{"&Zoom details", true},
                                       {"Clipboard", true},
                                       {"Perform &action", true},
                                       {"Cancel", true}}));
    desktop.clear();
    // An explicitly empty description is not the placeholder, so the first entry, the zoom view,
    // is disabled.
    item.setDescription("");
    QTest::mouseClick(element("picAlert"), Qt::RightButton);
    EXPECT_FALSE(menuEntries(desktop).at(0).second);
}

TEST_F(DisplayTest, ZoomFromTheMenuOfAClearedItem) {
    desktop.chooseNext("&Zoom details");
    QTest::mouseClick(&item, Qt::RightButton, {}, QPoint(100, 20));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    // The zoom text is the description, an empty line and the rank; both values here are those of
    // a cleared item.
    EXPECT_EQ(box.text, ". . .\r\n\r\nRank=0");
    EXPECT_EQ(box.title, "KIVDetail");  // no title of its own
    EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
    EXPECT_EQ(box.icon, plat::MsgIcon::Information);
}

// The menu opens at a click anywhere on the item. A child that handled the click and also let it
// through to the item would give two menus, which the count would show.
TEST_F(DisplayTest, OneRightButtonReleaseOpensOneMenu) {
    item.SetAll(fullRecord());
    struct Where {
        const char* name;
        QWidget* widget;
        QPoint pos;
    };
    // An empty point makes QTest click the centre of the widget. The event goes straight to the
    // widget named, so a click on the item reaches the item itself whatever child lies at that
    // point. The null widget marks the cleared case; it stays last because ClearAll would change
    // the places after it.
    const std::vector<Where> places = {
        {"background", &item, QPoint(140, 38)},
        {"lblKeyword", element("lblKeyword"), {}},
        {"picAlert", element("picAlert"), {}},
        {"cmdAction", element("cmdAction"), {}},
        {"cmdClip", element("cmdClip"), {}},
        {"background of a cleared item", nullptr, QPoint(30, 20)},
    };
    for (const Where& w : places) {
        if (!w.widget) item.ClearAll();
        desktop.clear();
        QTest::mouseClick(w.widget ? w.widget : &item, Qt::RightButton, {}, w.pos);
        EXPECT_EQ(menuCount(desktop), 1) << w.name;
        // The total is checked besides the menu count, so a zoom box or an action started by the
        // same click would fail too.
        EXPECT_EQ(desktop.events().size(), 1u) << w.name;
    }
}

TEST_F(DisplayTest, LeftClicksZoomOnlyWhereTheMouseTableSays) {
    kivdetail::AlertOutput r = fullRecord();
    r.sDescription = "  Line one\r\nLine two  ";
    r.iRank = -1;
    item.SetAll(r);

    QTest::mouseClick(element("lblKeyword"), Qt::LeftButton);
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    // The outer blanks are trimmed while the line break inside the description is kept, and a
    // negative rank is shown as it is.
    EXPECT_EQ(desktop.messageBoxes()[0].text, "Line one\r\nLine two\r\n\r\nRank=-1");
    EXPECT_EQ(desktop.messageBoxes()[0].title, "Invoice");

    desktop.clear();
    QTest::mouseClick(element("picAlert"), Qt::LeftButton);
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(140, 38));
    QTest::mouseClick(element("lblKeyword"), Qt::MiddleButton);
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);  // only the label's middle button

    desktop.clear();
    // A double-click also sends ordinary presses and releases. Single left clicks on the
    // background and the icon open nothing, as shown above, so the one box comes from the
    // double-click event.
    QTest::mouseDClick(&item, Qt::LeftButton, {}, QPoint(140, 38));
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
    desktop.clear();
    QTest::mouseDClick(element("picAlert"), Qt::LeftButton);
    EXPECT_EQ(desktop.messageBoxes().size(), 1u);
}

TEST_F(DisplayTest, DisabledButtonsReactToNothing) {
    // Makes the buttons visible while their texts are still empty, which leaves them disabled. A
    // disabled button swallows the right click as well: no menu opens, unlike on an enabled one.
    item.setItemVisible(true);
    for (const char* name : {"cmdAction", "cmdClip"}) {
        QTest::mouseClick(element(name), Qt::LeftButton);
        QTest::mouseClick(element(name), Qt::RightButton);
    }
    EXPECT_TRUE(desktop.events().empty());
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // Returning false lets each event go on to its widget, so counting does not change the
    // drawing.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A held display leaves the elements as they were, takes no clicks, and on release shows what
// the stored values ask for; emptied and filled again with the same alert, nothing is redrawn.
TEST_F(DisplayTest, HeldDisplayShowsTheStoredValuesOnRelease) {
    item.SetAll(fullRecord());
    // Drawing from the first showing has to be over before the counter is installed, or it would
    // be taken for a redraw caused by the release.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    QCoreApplication::processEvents();
    PaintCounter counter;
    // Watches the child elements only; repaints of the item's own background are not counted.
    for (QObject* o : item.findChildren<QWidget*>()) o->installEventFilter(&counter);
    QCoreApplication::processEvents();
    ASSERT_EQ(counter.paints, 0) << "drawn before the hold";
    auto* keyword = element<QLabel>("lblKeyword");
    auto* clip = element<QPushButton>("cmdClip");

    // ClearAll and SetAll change only the stored values during a hold. Release compares the
    // outcome with what is shown, so the passing empty state never reaches the screen and
    // identical values cause no paint.
    item.holdDisplay();
    item.ClearAll();
    item.SetAll(fullRecord());
    item.releaseDisplay();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(item.displayHeld());

    // A changed alert while held: the old one stays in sight but is not acted on.
    item.holdDisplay();
    item.ClearAll();
    kivdetail::AlertOutput changed = fullRecord();
    changed.sKeyword = "Overdue";
    changed.sClipboardText.clear();
    changed.sTooltipText = "Late invoices";
    item.SetAll(changed);
    EXPECT_EQ(keyword->text(), "Unpaid");
    // The stored clipboard text is already empty, yet the button still looks enabled. The clicks
    // below therefore test that the hold itself stops the work, not a disabled button.
    EXPECT_TRUE(clip->isEnabled());
    QTest::mouseClick(clip, Qt::LeftButton);
    QTest::mouseDClick(keyword, Qt::LeftButton);
    EXPECT_TRUE(desktop.events().empty());

    item.releaseDisplay();
    EXPECT_EQ(keyword->text(), "Overdue");
    EXPECT_EQ(keyword->toolTip(), "Late invoices");
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_FALSE(clip->isHidden()) << "Visible shows the button whatever its text";
    EXPECT_EQ(clip->accessibleName(), "Copy: copy this alert's text to the clipboard");

    // Emptied while held: hidden on release.
    item.holdDisplay();
    item.ClearAll();
    EXPECT_FALSE(keyword->isHidden());
    item.releaseDisplay();
    for (const char* name : {"cmdAction", "cmdClip", "picAlert", "lblKeyword"})
        EXPECT_TRUE(element(name)->isHidden()) << name;
    EXPECT_EQ(keyword->text(), "");
}

// Choosing an entry runs the same operation as the matching button, with the menu recorded first.
// Each choice is set before its click, because the menu is answered during the click.
TEST_F(DisplayTest, MenuEntriesRunTheirOperations) {
    item.SetAll(fullRecord());
    desktop.chooseNext("Clipboard");
    QTest::mouseClick(&item, Qt::RightButton, {}, QPoint(140, 38));
    EXPECT_EQ(desktop.clipboardText(), "INV-77");

    desktop.clear();
    desktop.chooseNext("Perform &action");
    QTest::mouseClick(&item, Qt::RightButton, {}, QPoint(140, 38));
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PopupMenu, Kind::ShellOpen, Kind::MessageBox}));

    desktop.clear();
    desktop.chooseNext("Cancel");
    QTest::mouseClick(&item, Qt::RightButton, {}, QPoint(140, 38));
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::PopupMenu});
}

TEST_F(DisplayTest, ButtonsPerformTheirOperations) {
    item.SetAll(fullRecord());
    QTest::mouseClick(element("cmdClip"), Qt::LeftButton);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ClipboardClear, Kind::ClipboardSet}));
    desktop.clear();
    QTest::mouseClick(element("cmdAction"), Qt::LeftButton);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ShellOpen, Kind::MessageBox}));
    // The action shows a box while the click is being handled; the button must not stay pressed
    // afterwards.
    EXPECT_FALSE(element<QPushButton>("cmdAction")->isDown());
}

TEST_F(DisplayTest, ClipboardCopyFlashesTheBackgroundAndPutsTheTrimmedText) {
    item.SetAll(fullRecord());
    item.setClipboardText("  first line\r\nsecond line  ");
    std::vector<QColor> colours;
    // The hook runs each time the item lets events be processed, which is when a changed colour
    // could reach the screen, so it samples what the user would see.
    desktop.setProcessEventsHook(
        [&] { colours.push_back(item.palette().color(QPalette::Window)); });
    QTest::mouseClick(element("cmdClip"), Qt::LeftButton);

    EXPECT_EQ(desktop.clipboardText(), "first line\r\nsecond line");
    const QColor text = QGuiApplication::palette().color(QPalette::Text);
    // Three samples, all in the text colour: the flash lasts for three rounds of event processing
    // and the Base colour returns only after the last.
    EXPECT_EQ(colours, (std::vector<QColor>{text, text, text}));
    EXPECT_EQ(item.palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Base));
    EXPECT_TRUE(desktop.messageBoxes().empty());
}

// A clipboard error leads to no message box, and nothing is logged because the copy never
// succeeded. The three rounds of event processing still take place, and the colour is put back on
// this path as well.
TEST_F(DisplayTest, FailingClipboardIsSilentAndTheColourComesBack) {
    item.SetAll(fullRecord());
    desktop.failClipboard(521);
    QTest::mouseClick(element("cmdClip"), Qt::LeftButton);
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_EQ(desktop.processEventsCount(), 3);
    EXPECT_EQ(item.palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Base));
}

// A desktop whose menu and beep fail, for the reports of the procedures that show them.
class FailingMenuAndBeep : public plat::RecordingDesktopServices {
  public:
    // This error carries a source, "Menus", while the one from beep has none, so the two reports
    // show both ways of filling the source line.
    int popupMenu(const std::vector<plat::MenuEntry>&) override {
        throw plat::RuntimeError(5, "Invalid procedure call or argument", "Menus");
    }
    void beep() override { throw plat::RuntimeError(5, "Invalid procedure call or argument"); }
};

TEST(DisplayFailures, MenuAndAutomationReportInTheirOwnWording) {
    // Stands in place of the fixture's recorder; it still records the message boxes, which is
    // where both reports end up.
    FailingMenuAndBeep desktop;
    kivdetail::ctlAlertDetail item;
    item.show();
    QTest::mouseClick(item.findChild<QWidget*>("lblKeyword"), Qt::RightButton);
    // Sound is the only step asked for, so the failing beep is the only thing PerformAutomation
    // can report.
    item.setPlaySound(true);
    item.PerformAutomation();
    EXPECT_EQ(desktop.messageTexts(),
              (std::vector<QString>{"Invalid procedure call or argument\r\nin "
                                    "KIVDetail.ctlAlertDetail.ShowPopupMenu \r\nLine 130\r\n"
                                    "Source Menus",
                                    "Invalid procedure call or argument\r\nin "
                                    "KIVDetail.ctlAlertDetail.PerformAutomation at line 130\r\n"
                                    "Source: KIVDetail"}));
    for (const auto& box : desktop.messageBoxes()) {
        EXPECT_EQ(box.title, "KIVDetail");
        EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
        EXPECT_EQ(box.icon, plat::MsgIcon::None);
    }
}

}  // namespace
