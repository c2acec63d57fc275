// What a screen reader gets from an item, read through Qt's accessibility interfaces: the item
// by its keyword and description, its buttons by what they copy and do (not "C" and "!").
#include <QAccessible>
#include <QAccessibleInterface>

#include "ItemFixture.h"

namespace {

using AccessibilityTest = ItemFixture;

QString accessibleText(QWidget* w, QAccessible::Text which) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(which) : QStringLiteral("<no interface>");
}

TEST_F(AccessibilityTest, ItemAndButtonsAreNamedByTheAlert) {
    // Before an alert arrives the buttons already say what they are.
    EXPECT_TRUE(accessibleText(element("cmdClip"), QAccessible::Name).startsWith("Copy"));
    EXPECT_TRUE(accessibleText(element("cmdAction"), QAccessible::Name).startsWith("Action"));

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
}

}  // namespace
