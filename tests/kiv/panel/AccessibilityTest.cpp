// What a screen reader gets from the panel, read through Qt's accessibility interfaces: named
// controls, icons named by their role or number, and items named by their alerts.
#include <QAccessible>
#include <QAccessibleInterface>

#include "PanelFixture.h"

namespace {

using paneltest::PanelTest;

QString accessibleText(QWidget* w, QAccessible::Text which = QAccessible::Name) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(which) : QStringLiteral("<no interface>");
}

TEST_F(PanelTest, ControlsIconsAndItemsHaveAccessibleNames) {
    addRule(
        "select 'Unpaid' as KEYWORD, 'Invoice 77' as DESCRIPTION, 1 as RANK, 3 as ICON "
        "union all select 'Lapsed', 'Since May', 2, 120");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(accessibleText(scrollAlerts(p)), QStringLiteral("Scroll alerts"));
    EXPECT_EQ(accessibleText(refreshButton(p)), QStringLiteral("Refresh"));
    // Labels read as their texts, described by what the texts are.
    EXPECT_EQ(accessibleText(moreLabel(p)), moreLabel(p)->text());
    EXPECT_EQ(accessibleText(moreLabel(p), QAccessible::Description),
              QStringLiteral("Alerts shown"));
    EXPECT_EQ(accessibleText(fixedTextLabel(p), QAccessible::Description),
              QStringLiteral("Record overview"));

    EXPECT_EQ(accessibleText(alertIcon(p, 0)), QStringLiteral("Icon 3 (Exclamation)"));
    EXPECT_EQ(accessibleText(alertIcon(p, 1)), QStringLiteral("Icon 120"));
    EXPECT_EQ(accessibleText(detail(p, 0)), QStringLiteral("Unpaid"));
    EXPECT_EQ(accessibleText(detail(p, 1)), QStringLiteral("Lapsed"));
    EXPECT_EQ(accessibleText(detail(p, 1), QAccessible::Description), QStringLiteral("Since May"));
}

}  // namespace
