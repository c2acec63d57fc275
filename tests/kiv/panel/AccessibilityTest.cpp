// What a screen reader gets from the panel, read through Qt's accessibility interfaces: named
// controls, icons named by their role or number, and items named by their alerts.
#include <QAccessible>
#include <QAccessibleInterface>

#include "PanelFixture.h"

namespace {

using paneltest::PanelTest;
using namespace test;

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

    // Icons by what their pictures show, described by number and role.
    EXPECT_EQ(accessibleText(alertIcon(p, 0)), QStringLiteral("dialog warning"));
    EXPECT_EQ(accessibleText(alertIcon(p, 0), QAccessible::Description),
              QStringLiteral("Icon 3 (Exclamation)"));
    EXPECT_EQ(accessibleText(alertIcon(p, 1)), QStringLiteral("hundred points"));
    EXPECT_EQ(accessibleText(alertIcon(p, 1), QAccessible::Description),
              QStringLiteral("Icon 120"));
    // The paging arrows by where they lead.
    const std::vector<QWidget*> arrows = scrollAlerts(p)->arrows();
    EXPECT_EQ(accessibleText(arrows[0]), QStringLiteral("Earlier alerts"));
    EXPECT_EQ(accessibleText(arrows[1]), QStringLiteral("Later alerts"));
    EXPECT_EQ(accessibleText(detail(p, 0)), QStringLiteral("Unpaid"));
    EXPECT_EQ(accessibleText(detail(p, 1)), QStringLiteral("Lapsed"));
    EXPECT_EQ(accessibleText(detail(p, 1), QAccessible::Description), QStringLiteral("Since May"));
}

}  // namespace
