// What a screen reader gets from an item, read through Qt's accessibility interfaces: the item
// by its keyword and description, its buttons by what they copy and do (not "C" and "!").
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>

#include "ItemFixture.h"

namespace {

using AccessibilityTest = ItemFixture;

QString accessibleText(QWidget* w, QAccessible::Text which) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(which) : QStringLiteral("<no interface>");
}

TEST_F(AccessibilityTest, ItemAndButtonsAreNamedByTheAlert) {
    // Before an alert arrives, disabled, the buttons say what they would do.
    EXPECT_EQ(accessibleText(element("cmdClip"), QAccessible::Name),
              QStringLiteral("Copy: copy this alert's text to the clipboard"));
    EXPECT_EQ(accessibleText(element("cmdAction"), QAccessible::Name),
              QStringLiteral("Action: perform this alert's action"));

    item.SetAll(fullRecord());
    EXPECT_EQ(accessibleText(&item, QAccessible::Name), QStringLiteral("Unpaid"));
    EXPECT_EQ(accessibleText(&item, QAccessible::Description),
              QStringLiteral("Invoice 77 is unpaid"));
    EXPECT_EQ(accessibleText(element("lblKeyword"), QAccessible::Name), QStringLiteral("Unpaid"));
    EXPECT_EQ(accessibleText(element("cmdClip"), QAccessible::Name),
              QStringLiteral("Copy: Copy the invoice number"));
    EXPECT_EQ(accessibleText(element("cmdAction"), QAccessible::Name),
              QStringLiteral("Action: Open the editor"));
    EXPECT_FALSE(accessibleText(element("picAlert"), QAccessible::Name).isEmpty());

    // Without descriptions of their own the buttons take the default ones.
    kivdetail::AlertOutput bare = fullRecord();
    bare.sClipboardDescription.clear();
    bare.sActionDescription.clear();
    item.SetAll(bare);
    EXPECT_EQ(accessibleText(element("cmdClip"), QAccessible::Name),
              QStringLiteral("Copy: Clipboard text available"));
    EXPECT_EQ(accessibleText(element("cmdAction"), QAccessible::Name),
              QStringLiteral("Action: Action available"));

    // An alert with nothing to copy: the disabled button is named for what it would do, and
    // takes its name back when the alert gives it something to copy.
    bare.sClipboardText.clear();
    item.SetAll(bare);
    EXPECT_EQ(accessibleText(element("cmdClip"), QAccessible::Name),
              QStringLiteral("Copy: copy this alert's text to the clipboard"));
    item.setClipboardText("INV-77");
    EXPECT_EQ(accessibleText(element("cmdClip"), QAccessible::Name),
              QStringLiteral("Copy: Clipboard text available"));
    // Both buttons take the keyboard focus (the panel's arrow keys reach them), not a click's.
    EXPECT_EQ(element("cmdClip")->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(element("cmdAction")->focusPolicy(), Qt::TabFocus);
}

}  // namespace

namespace {

// Reached by keyboard, a button does its work once for Space; a mouse click still does it once.
TEST_F(AccessibilityTest, SpaceOnAFocusedButtonDoesWhatAClickDoes) {
    item.SetAll(fullRecord());
    QWidget* clip = element("cmdClip");
    QApplication::setActiveWindow(&item);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&item));
    clip->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(clip, Qt::Key_Space);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ClipboardClear, Kind::ClipboardSet}));
    EXPECT_EQ(desktop.clipboardText(), "INV-77");

    desktop.clear();
    QTest::mouseClick(clip, Qt::LeftButton);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ClipboardClear, Kind::ClipboardSet}));
}

}  // namespace
