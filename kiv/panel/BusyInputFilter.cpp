/*
 * Swallows keyboard, mouse, wheel and touch events throughout the application from construction to
 * destruction, calling cancel_ on an Escape press or on a mouse press that refresh_ receives.
 */
#include "BusyInputFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kiv {

BusyInputFilter::BusyInputFilter(QWidget* refresh, std::function<void()> cancel)
    : refresh_(refresh), cancel_(std::move(cancel)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

BusyInputFilter::~BusyInputFilter() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool BusyInputFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Without a cancel_ function Escape is swallowed like the other keys.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && cancel_) cancel_();
            return true;
        case QEvent::MouseButtonPress:
            if (watched == refresh_ && cancel_) cancel_();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        // Paint, timer and other events pass, so windows keep updating while input is blocked.
        default:
            return false;
    }
}

}  // namespace kiv
