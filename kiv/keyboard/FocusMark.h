#pragma once
// A frame around whichever element of a control has the keyboard focus, drawn by the control
// itself, so that the focus shows whatever the style draws (small buttons in colours of their
// own show none). It follows the focus inside the control once the keyboard has moved it, and
// hides when the focus leaves the control.
// It takes no input and no focus, and carries no name.
#include <QPointer>
#include <QWidget>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT FocusMark : public QWidget {
    Q_OBJECT
  public:
    // Marks the focus inside `control`; the mark is a child of the control. A second call
    // returns the first mark.
    static FocusMark* enable(QWidget& control);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    explicit FocusMark(QWidget& control);
    void follow(QWidget* focus);

    QPointer<QWidget> control_;
};

}  // namespace kiv
