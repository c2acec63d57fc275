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
};
