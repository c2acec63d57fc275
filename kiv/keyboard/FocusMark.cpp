#include "FocusMark.h"

#include <QApplication>
#include <QPainter>

namespace kiv {

namespace {

constexpr int kWidth = 2;  // of the frame, outside the element

}  // namespace

FocusMark::FocusMark(QWidget& control) : QWidget(&control), control_(&control) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

FocusMark* FocusMark::enable(QWidget& control) {
    if (auto* existing = control.findChild<FocusMark*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FocusMark(control);
}

void FocusMark::follow(QWidget* focus) {
    // As the styles' own focus frames: shown once the keyboard moved the focus, not for a click
    // or a window's activation.
    if (!control_ || !focus || focus == this || !control_->isAncestorOf(focus) ||
        !control_->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        hide();
        return;
    }
    const QRect target(focus->mapTo(control_.data(), QPoint(0, 0)), focus->size());
    setGeometry(target.adjusted(-kWidth, -kWidth, kWidth, kWidth));
    raise();
    show();
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(
        QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}

}  // namespace kiv
