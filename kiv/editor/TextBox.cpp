/*
 * Holds multi-line text that must come back unchanged although a QPlainTextEdit keeps its lines as
 * blocks, without their original break characters. Setting a text records both the string and its
 * break style; reading returns that string while the document is unmodified and otherwise rebuilds
 * it with the recorded style. Typing and pasting both ask room() first, which measures what text()
 * returns, so a break costs as many characters as it has when read back.
 */
#include "TextBox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <limits>

#include "platform/DesktopServices.h"

namespace kiv {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent), lineBreak_(plat::kLineBreak) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString TextBox::text() const {
    if (!document()->isModified()) return set_;
    // The raw text keeps non-breaking spaces; only the block separators become line breaks.
    QString raw = document()->toRawText();
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out += lineBreak_;
        else
            out += c;
    }
    return out;
}

void TextBox::setText(const QString& text) {
    // An equal text is left alone, since setPlainText would drop the undo history and move the
    // cursor.
    if (text == this->text()) return;
    if (text.contains(QLatin1String("\r\n")))
        lineBreak_ = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        lineBreak_ = QStringLiteral("\n");
    else
        lineBreak_ = plat::kLineBreak;
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(plain);
    set_ = text;
    document()->setModified(false);
}

void TextBox::setMaxLength(int length) {
    length = std::max(0, length);
    if (length == maxLength_) return;
    maxLength_ = length;
    emit maxLengthChanged(length);
}

int TextBox::room() const {
    if (maxLength_ == 0) return std::numeric_limits<int>::max();
    // The selection counts as free because the input replaces it. With CR LF, a limit of 10 and
    // the text "ab", break, "cd" (6 characters), selecting from "b" to "c" frees 4, so the room is
    // 10 - (6 - 4) = 8.
    const QString selected = textCursor().selectedText();
    int selectedLength = 0;
    for (const QChar c : selected)
        selectedLength += c == QChar::ParagraphSeparator ? static_cast<int>(lineBreak_.size()) : 1;
    return std::max(0, maxLength_ - (static_cast<int>(text().size()) - selectedLength));
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    const bool breaksLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QString typed = breaksLine ? lineBreak_ : event->text();
    // The first character whole: the first half of one outside the BMP is no printable QChar.
    const char32_t first = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
    const bool inserts =
        breaksLine || (first != 0 && (QChar::isPrint(first) || first == U'\t') &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    // Only input is stopped: Backspace, the arrows and Ctrl shortcuts still reach the base class
    // when the box is full.
    if (inserts && typed.size() > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString pasted = source->text();
    pasted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Each line break takes the room of this box's line break.
    const int room = this->room();
    // With room 5 and CR LF, "ab", break, "cd" costs 1 + 1 + 2 + 1 and stops before the "d".
    int used = 0;
    qsizetype keep = 0;
    for (; keep < pasted.size(); ++keep) {
        const int cost =
            pasted.at(keep) == QLatin1Char('\n') ? static_cast<int>(lineBreak_.size()) : 1;
        if (used + cost > room) break;
        used += cost;
    }
    // A character is kept out whole, never cut between its two halves.
    if (keep > 0 && keep < pasted.size() && pasted.at(keep - 1).isHighSurrogate() &&
        pasted.at(keep).isLowSurrogate())
        --keep;
    textCursor().insertText(pasted.left(keep));
    ensureCursorVisible();
}

}  // namespace kiv
