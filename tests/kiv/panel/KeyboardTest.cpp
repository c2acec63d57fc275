// The panel by keyboard beyond Tab: the arrow keys lead from Refresh through the shown alerts'
// buttons and the paging arrows and back, F6 and Shift+F6 leave the panel for the host's next
// and previous pane, and whatever has the focus shows it.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "PanelFixture.h"
#include "kiv/keyboard/FocusMark.h"

namespace {

using paneltest::PanelTest;
using namespace test;

// Puts the panel between two other panes of a host window, and takes it out again before the
// window goes (the fixture owns the panel).
struct HostWindow {
    explicit HostWindow(QWidget& panel) : panel_(panel) {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        before->setObjectName("before");
        layout->addWidget(before);
        layout->addWidget(&panel);
        after = new QLineEdit(&window);
        after->setObjectName("after");
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        active = QTest::qWaitForWindowActive(&window);
    }
    ~HostWindow() { panel_.setParent(nullptr); }
    QWidget window;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    bool active = false;

  private:
    QWidget& panel_;
};

void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
}

TEST_F(PanelTest, ArrowKeysLeadFromRefreshThroughTheShownAlertsButtonsAndTheArrows) {
    // Seven alerts: a page of five and paging; the second has nothing to copy.
    addCountingRule(7,
                    ", case when i = 2 then '' else 'copy ' || i end as CLIPBOARD_TEXT, "
                    "'notepad' as ACTION_TEXT");
    kiv::ctlKIV& p = start();
    HostWindow host(p);
    ASSERT_TRUE(host.active);
    ASSERT_EQ(shownKeywords(p), (QStringList{"K1", "K2", "K3", "K4", "K5"}));

    std::vector<QWidget*> expected;
    for (int place = 0; place < 5; ++place)
        for (QWidget* button : detail(p, place)->buttons())
            if (button->isEnabled()) expected.push_back(button);
    ASSERT_EQ(expected.size(), 9u);  // the second alert's C is disabled
    for (const char* arrow : {"up", "down"})
        expected.push_back(scrollAlerts(p)->findChild<QToolButton*>(arrow));
    expected.push_back(refreshButton(p));  // round to the start

    refreshButton(p)->setFocus(Qt::OtherFocusReason);
    for (size_t i = 0; i < expected.size(); ++i) {
        key(i % 2 ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << "step " << i;
    }
    // And back the other way.
    for (auto i = static_cast<int>(expected.size()) - 2; i >= 0; --i) {
        key(i % 2 ? Qt::Key_Left : Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), expected[static_cast<size_t>(i)]) << "back " << i;
    }
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), refreshButton(p));

    // Reached by keyboard, a button does what a click does.
    detail(p, 0)->buttons()[1]->setFocus(Qt::OtherFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(desk.clipboardText(), "copy 1");
    // Tab still leads to Refresh, from an item's button too.
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), refreshButton(p));
}

TEST_F(PanelTest, F6LeavesThePanelForTheHostsNextOrPreviousPane) {
    addCountingRule(2, ", 'c' as CLIPBOARD_TEXT");
    kiv::ctlKIV& p = start();
    HostWindow host(p);
    ASSERT_TRUE(host.active);
    for (QWidget* start : {static_cast<QWidget*>(refreshButton(p)), detail(p, 1)->buttons()[1]}) {
        start->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_F6);
        EXPECT_EQ(QApplication::focusWidget(), host.after) << start->objectName().toStdString();
        start->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), host.before) << start->objectName().toStdString();
    }
    EXPECT_TRUE(boxes().empty());
}

// The focus mark stands around whichever element of the panel has the keyboard focus.
TEST_F(PanelTest, TheFocusedElementIsMarked) {
    addCountingRule(1, ", 'c' as CLIPBOARD_TEXT");
    kiv::ctlKIV& p = start();
    HostWindow host(p);
    ASSERT_TRUE(host.active);
    auto* mark = p.findChild<kiv::FocusMark*>();
    ASSERT_NE(mark, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(refreshButton(p)), detail(p, 0)->buttons()[1]}) {
        w->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_Down);
        key(Qt::Key_Up);
        ASSERT_EQ(QApplication::focusWidget(), w);
        EXPECT_TRUE(mark->isVisible());
        const QRect around = mark->geometry();
        const QRect target(w->mapTo(&p, QPoint(0, 0)), w->size());
        EXPECT_TRUE(around.contains(target)) << w->objectName().toStdString();
    }
    host.after->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(mark->isVisible());
}

}  // namespace
