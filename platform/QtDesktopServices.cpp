/*
 * Provides the desktop services through Qt widgets and needs a running QApplication. Constructing
 * the object installs it and remembers the services it replaced, which the destructor puts back.
 * Boxes and menus live on the stack for one call, take their parent from ownerWindow and run their
 * own event loop, so other handlers can run before the call returns. Shell opening is passed
 * straight to the launcher.
 */
#include "QtDesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include "RuntimeError.h"

namespace plat {
namespace {

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QClipboard& requireClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw RuntimeError(521, QStringLiteral("Can't open Clipboard"));
    return *clipboard;
}

// The window a box or menu belongs to: that of the control doing the work (BoxOwner), else the
// active window. A box with an owner is centred on it and stays in front of it.
QWidget* ownerWindow() {
    if (QWidget* owner = BoxOwner::window()) return owner;
    // This can be null too, for instance when another application has the focus; the box or menu
    // then has no parent.
    return QApplication::activeWindow();
}

}  // namespace

QtDesktopServices::QtDesktopServices(ShellLauncher launcher) : launcher_(std::move(launcher)) {
    previous_ = DesktopServices::install(this);
}

QtDesktopServices::~QtDesktopServices() {
    // Services installed after this object stay in place. current() aborts when none is installed,
    // so some services must still be installed here.
    if (&DesktopServices::current() == this) DesktopServices::install(previous_);
}

MsgAnswer QtDesktopServices::messageBox(const QString& text, const QString& title,
                                        MsgButtons buttons, MsgIcon icon) {
    QMessageBox box(ownerWindow());
    box.setWindowTitle(title);
    // Texts come from data (alert descriptions); never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    // Works on a copy, as the caller's text is const: "a\r\nb" is shown as "a\nb".
    box.setText(QString(text).replace(kLineBreak, QStringLiteral("\n")));
    box.setIcon(qtIcon(icon));
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    const int result = box.exec();
    // The result is not looked at for an OK box, so closing it by any means counts as OK.
    if (buttons == MsgButtons::OK) return MsgAnswer::OK;
    // Closing a Yes/No box with Escape or the window button counts as No.
    return result == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

int QtDesktopServices::popupMenu(const std::vector<MenuEntry>& entries) {
    QMenu menu(ownerWindow());
    std::vector<QAction*> actions;
    for (const MenuEntry& entry : entries) {
        // A separator takes a place in the list as well, which keeps positions equal to those in
        // `entries`: with "Open", "-", "Close", choosing "Close" returns 2.
        QAction* action = entry.caption == QLatin1String("-") ? menu.addSeparator()
                                                              : menu.addAction(entry.caption);
        action->setEnabled(entry.enabled);
        actions.push_back(action);
    }
    // Gives null when the menu is dismissed; no stored action is null, so the search finds nothing
    // and -1 is returned.
    QAction* chosen = menu.exec(QCursor::pos());
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen) return static_cast<int>(i);
    return -1;
}

void QtDesktopServices::clipboardClear() {
    requireClipboard().clear();
}

void QtDesktopServices::clipboardSetText(const QString& text) {
    requireClipboard().setText(text);
}

void QtDesktopServices::beep() {
    QApplication::beep();
}

long QtDesktopServices::shellOpen(const QString& operation, const QString& file,
                                  const QString& parameters, const QString& directory,
                                  int showMode) {
    return launcher_.open(operation, file, parameters, directory, showMode);
}

void QtDesktopServices::processEvents() {
    QCoreApplication::processEvents();
}

void QtDesktopServices::setBusyCursor(bool busy) {
    // Qt stacks override cursors: after true, true, false the wait cursor still shows, and one
    // more false removes it.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

QWidget* QtDesktopServices::desktopWindow() {
    // Created on first use and kept, so callers get the same widget, which this object owns. Its
    // geometry is read once and does not follow later screen changes.
    if (!desktop_) {
        desktop_ = std::make_unique<QWidget>();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            desktop_->setGeometry(screen->geometry());
    }
    return desktop_.get();
}

}  // namespace plat
