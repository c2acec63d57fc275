#pragma once
// While rules run, pending events run now and then so that the user can stop a rule that does
// not end. This filter, installed on the application for that time, lets only the two ways out
// through: Escape, and a press on the stop widget (the panel's Refresh button, the test bench's
// Stop button); every other key and mouse input is dropped (the busy cursor shows that the
// windows do not take it).
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kiv {

class BusyInputFilter : public QObject {
  public:
    // `cancel` is called for each way out taken; `stop` may be null.
    BusyInputFilter(QWidget* stop, std::function<void()> cancel);
    ~BusyInputFilter() override;
    BusyInputFilter(const BusyInputFilter&) = delete;
    BusyInputFilter& operator=(const BusyInputFilter&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> stop_;
    std::function<void()> cancel_;
};

}  // namespace kiv
