/*
 * Turns words and texts into user actions on a widget: the parse functions translate names into
 * values for click and key, while type, choose and clickCell first check that the element is of a
 * fitting kind. Mouse and key actions end in SyntheticInput; choose works on the combo box
 * directly and emits its signals. A handler may delete the element during a sequence, so
 * multi-step actions watch it through a QPointer.
 */
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "SyntheticInput.h"

// Case is ignored and an empty word means a left click. On failure *click is left unchanged.
bool UserInput::parseClick(const QString& word, Click* click) {
    const QString w = word.toLower();
    if (w.isEmpty() || w == QLatin1String("left"))
        *click = Click::Left;
    else if (w == QLatin1String("right"))
        *click = Click::Right;
    else if (w == QLatin1String("double"))
        *click = Click::Double;
    else
        return false;
    return true;
}

bool UserInput::parseKey(const QString& keyName, const QStringList& modifierWords, int* key,
                         Qt::KeyboardModifiers* modifiers) {
    const QKeySequence sequence = QKeySequence::fromString(keyName, QKeySequence::PortableText);
    // Only the first chord of the name counts, and it may bring modifiers of its own: "Ctrl+F5"
    // gives F5 with Ctrl already set, to which the words below are added. The outputs may already
    // be written when an unknown word makes this return false.
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return false;
    *key = sequence[0].key();
    *modifiers = sequence[0].keyboardModifiers();
    for (const QString& word : modifierWords) {
        const QString w = word.toLower();
        if (w == QLatin1String("shift"))
            *modifiers |= Qt::ShiftModifier;
        else if (w == QLatin1String("ctrl"))
            *modifiers |= Qt::ControlModifier;
        else if (w == QLatin1String("alt"))
            *modifiers |= Qt::AltModifier;
        else
            return false;
    }
    return true;
}

namespace {

using SyntheticInput::Mouse;

void mouseClick(QWidget& element, Qt::MouseButton button, QPoint at) {
    QPointer<QWidget> target(&element);
    SyntheticInput::mouse(element, Mouse::Press, button, at);
    // A press handler may close the element, and then there is nothing left to release on.
    if (target) SyntheticInput::mouse(element, Mouse::Release, button, at);
}

void keyClick(QWidget& element, int key, Qt::KeyboardModifiers modifiers) {
    SyntheticInput::keyClick(element, key, modifiers, SyntheticInput::keyText(key));
}

}  // namespace

void UserInput::click(QWidget& element, Click click) {
    const QPoint centre = element.rect().center();
    switch (click) {
        case Click::Left:
            mouseClick(element, Qt::LeftButton, centre);
            break;
        case Click::Right: {
            QPointer<QWidget> target(&element);
            SyntheticInput::mouse(element, Mouse::Press, Qt::RightButton, centre);
            // The context-menu event goes out while the button is still down. Its handler can run
            // a whole menu and destroy the element, hence the second check before the release.
            if (target) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, centre,
                                       element.mapToGlobal(centre));
                QApplication::sendEvent(&element, &menu);
            }
            if (target) SyntheticInput::mouse(element, Mouse::Release, Qt::RightButton, centre);
            break;
        }
        case Click::Double: {
            QPointer<QWidget> target(&element);
            SyntheticInput::mouse(element, Mouse::Press, Qt::LeftButton, centre);
            if (target) SyntheticInput::mouse(element, Mouse::Release, Qt::LeftButton, centre);
            // The second press is sent as a double-click event outright, since the timestamps of
            // SyntheticInput keep two plain presses from counting as one.
            if (target) SyntheticInput::mouse(element, Mouse::DoubleClick, Qt::LeftButton, centre);
            if (target) SyntheticInput::mouse(element, Mouse::Release, Qt::LeftButton, centre);
            break;
        }
    }
}

void UserInput::key(QWidget& element, int key, Qt::KeyboardModifiers modifiers) {
    // Keys are delivered to the element whether or not it has focus, so one that accepts no focus
    // still receives them.
    if (element.focusPolicy() != Qt::NoFocus) element.setFocus(Qt::OtherFocusReason);
    // Shift+Tab arrives as Backtab, as from a real keyboard.
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) key = Qt::Key_Backtab;
    // Other keys, Backtab included, take their text from keyText, which gives Backtab none.
    if (key >= 0x20 && key <= 0x7e) {
        // Printable keys carry the text a keyboard gives: Shift makes capitals.
        QString text = QChar(key);
        text = modifiers & Qt::ShiftModifier ? text.toUpper() : text.toLower();
        SyntheticInput::keyClick(element, key, modifiers, text);
    } else {
        keyClick(element, key, modifiers);
    }
}

bool UserInput::type(QWidget& element, const QString& text) {
    QWidget* target = &element;
    if (auto* combo = qobject_cast<QComboBox*>(&element)) {
        if (!combo->isEditable()) return false;
        // The keys must go to the inner line edit, which holds the text and the selection.
        target = combo->lineEdit();
    } else if (!qobject_cast<QLineEdit*>(&element) && !qobject_cast<QPlainTextEdit*>(&element) &&
               !qobject_cast<QTextEdit*>(&element)) {
        return false;
    }
    if (!target->isEnabled()) return true;  // a disabled box takes no keys, as for a user
    target->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> alive(target);
    // Select everything, then the typed keys replace it (Delete empties it for an empty text).
    keyClick(*target, Qt::Key_A, Qt::ControlModifier);
    if (alive && text.isEmpty()) keyClick(*target, Qt::Key_Delete, Qt::NoModifier);
    for (const QChar c : text) {
        if (!alive) break;
        // Key codes of printable ASCII are their upper-case character codes; the text carries
        // the character itself, whatever it is.
        const int code = c.unicode() >= 0x20 && c.unicode() < 0x7f ? c.toUpper().unicode()
                                                                   : int(Qt::Key_unknown);
        // No Shift is sent for capitals: "b" and "B" both use key code 0x42 and differ only in the
        // text, while "é" goes as Key_unknown with its text.
        SyntheticInput::keyClick(*target, code, Qt::NoModifier, QString(c));
    }
    return true;
}

bool UserInput::choose(QWidget& element, const QString& item) {
    auto* combo = qobject_cast<QComboBox*>(&element);
    if (!combo) return false;
    // Case counts here, and of several equal items the first is taken.
    const int index = combo->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    // The item exists, so a disabled box reports success but keeps its current entry.
    if (!combo->isEnabled()) return true;
    combo->setFocus(Qt::OtherFocusReason);
    // What the list does when a user picks an entry: make it current, then say it was chosen.
    combo->setCurrentIndex(index);
    // setCurrentIndex never emits the activated signals, and it emits no change when the item is
    // already current, so listeners for a user's choice depend on these two.
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
    return true;
}

bool UserInput::clickCell(QWidget& element, int row, int column) {
    auto* view = qobject_cast<QAbstractItemView*>(&element);
    if (!view || !view->model()) return false;
    // A row or column outside the model gives an invalid index, which ends in false.
    const QModelIndex cell = view->model()->index(row, column);
    if (!cell.isValid()) return false;
    // Scrolling has to come first, because visualRect depends on the scroll position.
    view->scrollTo(cell);
    const QRect at = view->visualRect(cell);
    if (at.isEmpty()) return false;
    // visualRect is in viewport coordinates, and item views take their mouse input through the
    // viewport.
    mouseClick(*view->viewport(), Qt::LeftButton, at.center());
    return true;
}
