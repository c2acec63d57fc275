#include "ItemLook.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QWidget>

namespace kivdetail::look {

QColor systemColour(SystemColour index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
        case kWindowBackground:
            return palette.color(QPalette::Base);
        case kWindowText:
            return palette.color(QPalette::Text);
        case k3DHighlight:
            return palette.color(QPalette::Light);
    }
    return {};
}

void setBackground(QWidget* widget, const QColor& colour) {
    if (widget->testAttribute(Qt::WA_SetPalette) &&
        widget->palette().color(QPalette::Window) == colour &&
        widget->palette().color(QPalette::Button) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

namespace {

// Kept as an image, which may outlive the application object, and shared by the items.
QImage drawDefaultIcon() {
    QImage pixmap(32, 32, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    painter.setBrush(QColor(0xFF, 0xD7, 0x00));
    painter.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(2, 9, 28, 20), Qt::AlignCenter, QStringLiteral("!"));
    painter.end();
    return pixmap;
}

}  // namespace

QPixmap defaultIcon() {
    thread_local const QImage icon = drawDefaultIcon();
    return QPixmap::fromImage(icon);
}

}  // namespace kivdetail::look
