#include "platform/QtDesktopServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Closes the first box or menu that shows, from inside its own event loop, and returns the
// window it belongs to through `parent` (looked for among all windows, since the offscreen
// platform may make none of them active).
void closeWhenShown(QWidget*& parent, bool& shown) {
    QTimer::singleShot(10, [&parent, &shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = true;
                parent = box->parentWidget();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                shown = true;
                parent = menu->parentWidget();
                menu->close();
                return;
            }
        }
        closeWhenShown(parent, shown);
    });
}

}  // namespace

TEST(QtDesktopServices, ShowsTheBoxAsAskedAndReturnsTheAnswer) {
    plat::QtDesktopServices desktop;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Answer the modal box from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    const auto answer = plat::showMessage("KIV", "Delete the rule?\r\nIt cannot be undone.",
                                          plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    EXPECT_EQ(answer, plat::MsgAnswer::No);
    EXPECT_EQ(title, "KIV");
    EXPECT_EQ(text, "Delete the rule?\nIt cannot be undone.");
    EXPECT_EQ(icon, QMessageBox::Question);
}

// A box or menu shown while a control works belongs to that control's window, whichever
// window is active (none, or another one), so it is centred on the host window.
TEST(QtDesktopServices, BoxesAndMenusBelongToTheWindowOfTheControlAtWork) {
    plat::QtDesktopServices desktop;
    QWidget host;
    auto* control = new QWidget(new QWidget(&host));
    host.show();
    QWidget other;
    other.show();
    for (const bool otherActive : {false, true}) {
        if (otherActive) {
            other.activateWindow();
            QApplication::processEvents();
        }
        const plat::BoxOwner owner(control);
        QWidget* parent = nullptr;
        bool shown = false;
        closeWhenShown(parent, shown);
        plat::showMessage("KIV", "Saved.");
        EXPECT_TRUE(shown);
        EXPECT_EQ(parent, &host) << "box, other window active: " << otherActive;

        parent = nullptr;
        shown = false;
        closeWhenShown(parent, shown);
        EXPECT_EQ(desktop.popupMenu({{"Zoom"}, {"Cancel"}}), -1);
        EXPECT_TRUE(shown);
        EXPECT_EQ(parent, &host) << "menu, other window active: " << otherActive;
    }
    // The innermost owner counts, and one whose control is gone names no window.
    {
        const plat::BoxOwner outer(control);
        auto* gone = new QWidget(&other);
        const plat::BoxOwner inner(gone);
        EXPECT_EQ(plat::BoxOwner::window(), &other);
        delete gone;
        EXPECT_EQ(plat::BoxOwner::window(), nullptr);
    }
    EXPECT_EQ(plat::BoxOwner::window(), nullptr);
}

TEST(QtDesktopServices, PutsPlainTextOnTheClipboardAndClearsIt) {
    plat::QtDesktopServices desktop;
    desktop.clipboardSetText("Invoice 42 unpaid");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Invoice 42 unpaid");
    desktop.clipboardClear();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_NE(desktop.desktopWindow(), nullptr);
}
