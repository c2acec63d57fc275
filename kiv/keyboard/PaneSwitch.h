#pragma once
// F6 and Shift+F6 inside a control: the focus leaves the control for the host's next (or
// previous) pane, the first widget outside the control in the window's focus chain that takes
// the keyboard focus. So no control keeps the keyboard to itself, whatever its Tab does. With
// nothing outside the control to go to, the focus stays.
#include <QObject>
#include <QPointer>

#include "kiv/KIVExport.h"

class QWidget;

namespace kiv {

class KIV_EXPORT PaneSwitch : public QObject {
    Q_OBJECT
  public:
    // Lets F6 and Shift+F6 lead out of `control`; the switch belongs to the control and ends
    // with it. A second call returns the first one.
    static PaneSwitch* enable(QWidget& control);

    ~PaneSwitch() override;
    PaneSwitch(const PaneSwitch&) = delete;
    PaneSwitch& operator=(const PaneSwitch&) = delete;

    // Moves the focus out of the control, forwards or backwards; false when nothing outside it
    // can take the focus.
    bool leave(bool backwards);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PaneSwitch(QWidget& control);

    QPointer<QWidget> control_;
};

}  // namespace kiv
