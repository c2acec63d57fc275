#pragma once
// A single-line text box whose length limit is a typing limit: what the user types, pastes or
// drops stops at the limit, always before a whole character (never between the two halves of
// a character outside the Basic Multilingual Plane), while the text the program sets is shown
// whole, however long. A text longer than the limit can be shortened, never lengthened.
#include <QLineEdit>
#include <QString>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT LineBox : public QLineEdit {
    Q_OBJECT
    // The text, set whole (QLineEdit's own setter would cut it at the current limit).
    Q_PROPERTY(QString text READ text WRITE setText USER true)
  public:
    explicit LineBox(QWidget* parent = nullptr);

    // The typing limit in UTF-16 code units; 0: none.
    int typingLimit() const { return typingLimit_; }
    void setTypingLimit(int limit);

    // Shows `text` whole. QLineEdit's maxLength() follows the text: the typing limit, or the
    // text's length when that is longer.
    void setText(const QString& text);

  protected:
    bool event(QEvent* event) override;

  private:
    class Limit;
    friend class Limit;
    // Lets QLineEdit's maximum length be the typing limit, or the text's length when longer.
    void fitMaxLength();

    int typingLimit_ = 0;
    bool userInput_ = false;  // an input event of the user is being handled
};

}  // namespace kiv
