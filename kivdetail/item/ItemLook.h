#pragma once
// How the item looks: the desktop's system colours it paints with, a button background that is
// only set when it changes, and the built-in default icon.
#include <QColor>
#include <QPixmap>

class QWidget;

namespace kivdetail::look {

// System colours by their index, taken from the desktop palette.
enum SystemColour { kWindowBackground = 5, kWindowText = 8, k3DHighlight = 20 };

QColor systemColour(SystemColour index);

// Sets the window and button background of a widget; nothing when it already has them (a
// palette set again unchanged would still be propagated and repolished).
void setBackground(QWidget* widget, const QColor& colour);

// The picture the icon box shows until the container assigns one (a warning triangle, a
// resource of the library): read once per thread.
QPixmap defaultIcon();

}  // namespace kivdetail::look
