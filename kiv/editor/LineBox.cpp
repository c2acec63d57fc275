#include "LineBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QValidator>
#include <algorithm>
#include <limits>

namespace kiv {

namespace {
// QLineEdit's own "no limit".
constexpr int kNoLimit = 32767;
}  // namespace

// QLineEdit cuts what is put in at its maximum length by UTF-16 code units, which may leave the
// first half of a character: such a half, just put in by the user before the caret, is taken
// out again, so the limit keeps the whole character out.
class LineBox::Limit : public QValidator {
  public:
    explicit Limit(LineBox& box) : QValidator(&box), box_(box) {}

    State validate(QString& input, int& pos) const override {
        if (!box_.userInput_ || pos <= 0 || pos > input.size()) return Acceptable;
        const bool halfBefore = input.at(pos - 1).isHighSurrogate() &&
                                (pos == input.size() || !input.at(pos).isLowSurrogate());
        if (halfBefore) {
            input.remove(pos - 1, 1);
            --pos;
        }
        return Acceptable;
    }

  private:
    LineBox& box_;
};

LineBox::LineBox(QWidget* parent) : QLineEdit(parent) {
    setValidator(new Limit(*this));
    connect(this, &QLineEdit::textChanged, this, &LineBox::fitMaxLength);
}

void LineBox::setTypingLimit(int limit) {
    typingLimit_ = std::max(0, limit);
    fitMaxLength();
}

void LineBox::setText(const QString& text) {
    // Room first, so that nothing of the text is cut.
    setMaxLength(std::max(maxLength(), static_cast<int>(std::min<qsizetype>(text.size(), kNoLimit))));
    QLineEdit::setText(text);
    fitMaxLength();
}

void LineBox::fitMaxLength() {
    const int length = static_cast<int>(std::min<qsizetype>(text().size(), kNoLimit));
    const int limit = typingLimit_ > 0 ? std::max(typingLimit_, length) : kNoLimit;
    if (limit != maxLength()) setMaxLength(limit);
}

bool LineBox::event(QEvent* event) {
    bool fromUser = false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Undo and redo bring back a text the box held; they are not typing.
            auto* key = static_cast<QKeyEvent*>(event);
            fromUser = !key->matches(QKeySequence::Undo) && !key->matches(QKeySequence::Redo);
            break;
        }
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease:  // the selection pasted with the middle button
        case QEvent::ContextMenu:         // "Paste" from the box's menu
            fromUser = true;
            break;
        default:
            break;
    }
    if (!fromUser) return QLineEdit::event(event);
    const bool outer = userInput_;
    userInput_ = true;
    const bool result = QLineEdit::event(event);
    userInput_ = outer;
    return result;
}

}  // namespace kiv
