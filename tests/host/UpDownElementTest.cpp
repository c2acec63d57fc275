// The panel's up-down control as scripts and dumps see it: its arrows are elements of their own
// that a click reaches, and it is dumped as an up-down control with its value.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QWidget>

#include "host/ElementWalker.h"
#include "host/StateDump.h"
#include "host/UserInput.h"
#include "kiv/panel/UpDownControl.h"

namespace {

TEST(UpDownElement, ArrowsAreNamedThroughTheControlAndClickable) {
    QWidget control;
    control.resize(100, 100);
    auto* ud = new kiv::UpDownControl(&control);
    ud->setObjectName("udScrollAlerts");
    ud->setGeometry(52, 10, 20, 26);
    ud->setMin(1);
    ud->setMax(6);
    ud->setValue(3);
    control.show();

    QStringList paths;
    for (const auto& [path, widget] : ElementWalker::elements(&control)) paths << path;
    EXPECT_EQ(paths, (QStringList{"udScrollAlerts", "udScrollAlerts/up", "udScrollAlerts/down"}));

    QSignalSpy down(ud, &kiv::UpDownControl::DownClick);
    QSignalSpy up(ud, &kiv::UpDownControl::UpClick);
    QWidget* downArrow = ElementWalker::find(&control, "udScrollAlerts/down");
    ASSERT_NE(downArrow, nullptr);
    UserInput::click(*downArrow, UserInput::Click::Left);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(ud->Value(), 2);
    UserInput::click(*ElementWalker::find(&control, "udScrollAlerts/up"), UserInput::Click::Left);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(ud->Value(), 3);

    const QJsonObject dumped = StateDump::element(*ud, control);
    EXPECT_EQ(dumped.value("kind").toString(), "updown");
    EXPECT_EQ(dumped.value("value").toInt(), 3);
    EXPECT_EQ(dumped.value("geometry").toArray(), (QJsonArray{52, 10, 20, 26}));
    EXPECT_EQ(StateDump::element(*downArrow, control).value("geometry").toArray(),
              (QJsonArray{52, 23, 20, 13}));
}

}  // namespace
