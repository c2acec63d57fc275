#include "BusyInputFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kiv {

BusyInputFilter::BusyInputFilter(QWidget* stop, std::function<void()> cancel)
    : stop_(stop), cancel_(std::move(cancel)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

BusyInputFilter::~BusyInputFilter() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

namespace {

// Input for a box or menu opened meanwhile (a failure reported while the rules run) must reach
// it, or nobody could close it.
bool forModalOrPopup(QWidget* widget) {
    for (QWidget* top : {QApplication::activeModalWidget(), QApplication::activePopupWidget()})
        if (top && widget->window() == top) return true;
    return false;
}

}  // namespace

bool BusyInputFilter::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches the window first and then the widget; it is judged at the widget.
    if (!watched->isWidgetType() || forModalOrPopup(static_cast<QWidget*>(watched))) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && cancel_) cancel_();
            return true;
        case QEvent::MouseButtonPress:
            if (stop_ && watched == stop_ && cancel_) cancel_();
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
        default:
            return false;
    }
}

}  // namespace kiv
