#pragma once
// Real mouse and key events on an element, as a user's clicks and key strokes arrive.
#include <QString>
#include <QStringList>
#include <QWidget>

class UserInput {
  public:
    enum class Click { Left, Right, Double };

    // "left", "right" or "double"; false for anything else.
    static bool parseClick(const QString& word, Click* click);
    // A key name ("Tab", "Return", "F5", "A") and modifier words ("shift", "ctrl", "alt");
    // false when a name is unknown.
    static bool parseKey(const QString& keyName, const QStringList& modifierWords, int* key,
                         Qt::KeyboardModifiers* modifiers);

    // Press and release at the element's centre; a right click also brings the context-menu
    // event that follows a right press on this desktop, a double click the whole sequence.
    static void click(QWidget& element, Click click);
    static void key(QWidget& element, int key, Qt::KeyboardModifiers modifiers);

    // Focuses a text box (or an editable combo box), selects its text and types `text` key by
    // key in its place, so that the element's own limits (maximum length) apply. False when
    // the element takes no typing.
    static bool type(QWidget& element, const QString& text);
    // Picks the item with exactly this text in a combo box, as a user choosing it from the
    // list does. False when the element is no combo box or has no such item.
    static bool choose(QWidget& element, const QString& item);
    // A left click on a grid's cell (row and column counted from 0, header row included),
    // scrolled into view first. False when the element is no grid or has no such cell.
    static bool clickCell(QWidget& element, int row, int column);
};
