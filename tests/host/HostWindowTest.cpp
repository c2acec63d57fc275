// The interactive host window on the tests' own control: the record chooser and closing.
#include "host/HostWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "host/ControlHost.h"
#include "host/EventLog.h"
#include "host/SessionValues.h"
#include "platform/RecordingDesktopServices.h"

namespace {

// Members are built in the order they are declared, and host is given values and log, so it must
// stay below them. The recorder comes first so that it is there before anything can show a
// message.
class HostWindowTest : public ::testing::Test {
  protected:
    plat::RecordingDesktopServices desktop;
    SessionValues values;
    EventLog log;
    ControlHost host{values, log};
};

TEST_F(HostWindowTest, ChoosingARecordDeliversNewIdToTheDockedControl) {
    // Must be set before the control opens, as the probe reads the record while it starts.
    values.set(SessionValues::kCurrentId, "1001");
    HostWindow window(host, values, {"1002"});
    window.show();
    ASSERT_TRUE(window.openControl("TestLib.ctlProbe"));
    auto* dock = window.findChild<QDockWidget*>();
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), "Probe");  // SetWindowTitle names the pane
    auto* caption = window.findChild<QLabel*>("lblCaption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "ID 1001");

    auto* chooser = window.findChild<QComboBox*>("ComRecord");
    ASSERT_TRUE(chooser);
    // The typed number has to replace the text in the box, not be added to it. 1003 is not among
    // the records given to the window, so this also covers a record typed freely.
    chooser->lineEdit()->selectAll();
    QTest::keyClicks(chooser->lineEdit(), "1003");
    // Return completes the entry; the session value and the caption are checked after it.
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(values.get("lvSession.CurrentId"), "1003");
    EXPECT_EQ(caption->text(), "ID 1003");
}

TEST_F(HostWindowTest, CloseSelfClosesAndDestroysTheControlOnceItReturned) {
    HostWindow window(host, values, {});
    ASSERT_TRUE(window.openControl("TestLib.ctlProbe"));
    // A QPointer becomes null when its object is deleted, so the control can be asked about after
    // its end.
    QPointer<plat::ActiveControl> control = host.current();
    ASSERT_TRUE(control);
    control->call("Quit");
    EXPECT_TRUE(control);  // still running its own code
    // The deletion is deferred until the call has returned. No event loop runs here, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(control);
    EXPECT_EQ(window.findChild<QDockWidget*>(), nullptr);
    EXPECT_EQ(host.current(), nullptr);
}

TEST_F(HostWindowTest, TellsTheUserWhenTheClassCannotBeCreated) {
    HostWindow window(host, values, {});
    // The failure is reported by the return value and by exactly one message box.
    EXPECT_FALSE(window.openControl("TestLib.ctlMissing"));
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    EXPECT_TRUE(desktop.messageBoxes()[0].text.contains("cannot create the class"));
}

}  // namespace
