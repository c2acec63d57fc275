#pragma once
// The hook on an item's own surface and keyword label: every event there passes through
// DetailWindowProc first, so that the item decides which ones go no further.
#include <QObject>
#include <QPointer>

class QEvent;

namespace kivdetail {

class ctlAlertDetail;

// Hands an event on a hooked window to the item's WindowProc; true means the event is
// consumed. Without an item the event passes on.
bool DetailWindowProc(ctlAlertDetail* item, QObject* window, QEvent* event);

class DetailWindowHook : public QObject {
  public:
    // The hook does not own the item.
    explicit DetailWindowHook(ctlAlertDetail* item);
    DetailWindowHook(const DetailWindowHook&) = delete;
    DetailWindowHook& operator=(const DetailWindowHook&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<ctlAlertDetail> item_;
};

}  // namespace kivdetail
