/*
 * Reads colours from the application's palette at the moment of the call, writes a background into
 * a widget's own palette, and makes the default icon's pixmap from an image kept per thread.
 */
#include "ItemLook.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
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
    // An index outside the enum gives an invalid QColor.
    return {};
}

void setBackground(QWidget* widget, const QColor& colour) {
    // Colours that merely match by inheritance do not count: without a palette of its own the
    // widget would follow its parent's later changes, so it is given one.
    if (widget->testAttribute(Qt::WA_SetPalette) &&
        widget->palette().color(QPalette::Window) == colour &&
        widget->palette().color(QPalette::Button) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

QPixmap defaultIcon() {
    // Kept as an image, which may outlive the application object, and shared by the items.
    thread_local const QImage icon =
        QImage(QStringLiteral(":/kivdetail/item/default-icon.png"))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(icon);
}

}  // namespace kivdetail::look
