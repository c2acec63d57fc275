#pragma once
// Real key events through the offscreen platform into a shown, active window, with the desktop
// services recorded so that error reports can be read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/RecordingDesktopServices.h"

namespace keyboardtest {

struct Keys {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The ways Tab arrives: a keyboard sends Shift+Tab as Backtab with Shift held; some sources send
// Tab with Shift.
inline const Keys kTab{"Tab", Qt::Key_Tab, Qt::NoModifier};
inline const Keys kShiftTab{"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier};
inline const Keys kShiftTabAsTab{"Shift+Tab (as Tab)", Qt::Key_Tab, Qt::ShiftModifier};
inline const Keys kCtrlTab{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier};
inline const Keys kCtrlShiftTab{"Ctrl+Shift+Tab", Qt::Key_Backtab,
                                Qt::ControlModifier | Qt::ShiftModifier};
inline const Keys kAltTab{"Alt+Tab", Qt::Key_Tab, Qt::AltModifier};

// Shows `window` and makes it the active window, so that focus behaves as for a user.
inline ::testing::AssertionResult activate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return ::testing::AssertionFailure() << "window did not become active";
    return ::testing::AssertionSuccess();
}

// Focuses `start` and presses and releases the keys on the focused widget.
inline void press(QWidget& start, const Keys& keys) {
    start.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), keys.key, keys.modifiers);
}

inline QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}

}  // namespace keyboardtest
