#include "UserInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QTest>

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

void UserInput::click(QWidget& element, Click click) {
    const QPoint centre = element.rect().center();
    switch (click) {
        case Click::Left:
            QTest::mouseClick(&element, Qt::LeftButton, Qt::NoModifier, centre);
            break;
        case Click::Right: {
            QPointer<QWidget> target(&element);
            QTest::mousePress(&element, Qt::RightButton, Qt::NoModifier, centre);
            if (target) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, centre,
                                       element.mapToGlobal(centre));
                QApplication::sendEvent(&element, &menu);
            }
            if (target) QTest::mouseRelease(&element, Qt::RightButton, Qt::NoModifier, centre);
            break;
        }
        case Click::Double: {
            QPointer<QWidget> target(&element);
            QTest::mousePress(&element, Qt::LeftButton, Qt::NoModifier, centre);
            if (target) QTest::mouseRelease(&element, Qt::LeftButton, Qt::NoModifier, centre);
            if (target) QTest::mouseDClick(&element, Qt::LeftButton, Qt::NoModifier, centre);
            if (target) QTest::mouseRelease(&element, Qt::LeftButton, Qt::NoModifier, centre);
            break;
        }
    }
}

void UserInput::key(QWidget& element, int key, Qt::KeyboardModifiers modifiers) {
    if (element.focusPolicy() != Qt::NoFocus) element.setFocus(Qt::OtherFocusReason);
    // Shift+Tab arrives as Backtab, as from a real keyboard.
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) key = Qt::Key_Backtab;
    if (key >= 0x20 && key <= 0x7e) {
        // Printable keys carry the text a keyboard gives: Shift makes capitals.
        QString text = QChar(key);
        text = modifiers & Qt::ShiftModifier ? text.toUpper() : text.toLower();
        QTest::sendKeyEvent(QTest::Click, &element, static_cast<Qt::Key>(key), text, modifiers);
    } else {
        QTest::keyClick(&element, static_cast<Qt::Key>(key), modifiers);
    }
}
