#pragma once
// The arrow keys inside a control: while one of the control's arrow targets has the focus,
// Down and Right move it to the next target that is shown and enabled, Up and Left to the
// previous one, wrapping at the ends. The control lists its targets in their order; the list is
// asked at each key, so targets that appear or are disabled later are taken as they are then.
// Tab and Shift+Tab are TabNavigation's and are left alone.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "kiv/KIVExport.h"

class QWidget;

namespace kiv {

class KIV_EXPORT ArrowNavigation : public QObject {
    Q_OBJECT
  public:
    using Targets = std::function<std::vector<QWidget*>()>;

    // Lets the arrow keys move among `targets` inside `control`; the navigation belongs to the
    // control and ends with it.
    static ArrowNavigation* enable(QWidget& control, Targets targets);

    ~ArrowNavigation() override;
    ArrowNavigation(const ArrowNavigation&) = delete;
    ArrowNavigation& operator=(const ArrowNavigation&) = delete;

    // Moves the focus from the focused target to the next (or previous) one that can take it;
    // false when the focus is on no target or no other target can take it.
    bool move(bool backwards);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ArrowNavigation(QWidget& control, Targets targets);

    QPointer<QWidget> control_;
    Targets targets_;
};

}  // namespace kiv
