#include "platform/QtDesktopServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

TEST(QtDesktopServices, PutsPlainTextOnTheClipboardAndClearsIt) {
    plat::QtDesktopServices desktop;
    desktop.clipboardSetText("Invoice 42 unpaid");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Invoice 42 unpaid");
    desktop.clipboardClear();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_NE(desktop.desktopWindow(), nullptr);
}
