/*
 * Two tool buttons step a value that each setter keeps between the two limits. A click goes
 * through clickUp or clickDown, which change the value first and signal afterwards, so a listener
 * already reads the new value. Scripts can call the same two methods directly.
 */
#include "UpDownControl.h"

#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

namespace kiv {

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    // Scripts and state dumps see this as an up-down control whose arrows are parts of it
    // ("udScrollAlerts/up", "udScrollAlerts/down").
    setProperty("elementKind", QStringLiteral("updown"));
    setProperty("namesItsParts", true);
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    up_->setFocusPolicy(Qt::TabFocus);

    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    down_->setFocusPolicy(Qt::TabFocus);

    connect(up_, &QToolButton::clicked, this, &UpDownControl::clickUp);
    connect(down_, &QToolButton::clicked, this, &UpDownControl::clickDown);
}

std::vector<QWidget*> UpDownControl::arrows() const {
    return {up_, down_};
}

int UpDownControl::clamp(int value) const {
    // The limits may be given in reverse, and std::clamp needs the lower one first: 10 and 1
    // become the range 1 to 10.
    const int lo = std::min(min_, max_);
    const int hi = std::max(min_, max_);
    return std::clamp(value, lo, hi);
}

void UpDownControl::setMin(int value) {
    min_ = value;
    // A value left outside by the new limit moves to the nearest end.
    value_ = clamp(value_);
}

void UpDownControl::setMax(int value) {
    max_ = value;
    value_ = clamp(value_);
}

void UpDownControl::setValue(int value) {
    value_ = clamp(value);
}

void UpDownControl::clickDown() {
    if (!isEnabled()) return;
    setValue(value_ - 1);
    // Emitted even when the value was already at its end and did not move.
    emit DownClick();
}

void UpDownControl::clickUp() {
    if (!isEnabled()) return;
    setValue(value_ + 1);
    emit UpClick();
}

void UpDownControl::resizeEvent(QResizeEvent* event) {
    const int w = event->size().width();
    const int h = event->size().height();
    up_->setGeometry(0, 0, w, h / 2);
    // The lower arrow takes the odd pixel: a height of 25 gives 12 and 13.
    down_->setGeometry(0, h / 2, w, h - h / 2);
}

}  // namespace kiv
