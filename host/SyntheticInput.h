#pragma once
// Mouse and key events delivered to a widget as the window system delivers a user's: marked
// spontaneous (so a press gives focus by the widget's policy and a key press is first offered
// to the shortcuts), through the application's own notify. Qt Core and Widgets only.
#include <QPoint>
#include <QString>
#include <QWidget>

namespace SyntheticInput {

enum class Mouse { Press, Release, DoubleClick };

// One mouse event at `pos` (widget coordinates); the buttons held are tracked across calls.
void mouse(QWidget& widget, Mouse action, Qt::MouseButton button, QPoint pos);
// Press and release of `key` with its modifier keys pressed before it and released after it,
// as a keyboard sends them. `text` is what the key types (empty for keys that type nothing).
// Stops early when the widget goes away on the way.
void keyClick(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text);
// The text a key types without modifiers: printable keys their lower-case character, Tab,
// Return, Backspace, Escape and Delete their control character, other keys nothing.
QString keyText(int key);

}  // namespace SyntheticInput
