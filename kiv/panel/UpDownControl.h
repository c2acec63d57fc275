#pragma once
// A small spin control with an up and a down arrow that moves a value between a minimum and a
// maximum by one per click, without wrapping; the panel pages through its alerts with it. The
// arrows are named "up" and "down", so that a script can click them through the control.
#include <QWidget>
#include <vector>

#include "kiv/KIVExport.h"

class QToolButton;

namespace kiv {

class KIV_EXPORT UpDownControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ Value WRITE setValue)
    Q_PROPERTY(int min READ Min WRITE setMin)
    Q_PROPERTY(int max READ Max WRITE setMax)
  public:
    explicit UpDownControl(QWidget* parent = nullptr);

    int Min() const { return min_; }
    void setMin(int value);
    int Max() const { return max_; }
    void setMax(int value);
    int Value() const { return value_; }
    // Kept within Min and Max.
    void setValue(int value);

    // The up and the down arrow (the keyboard reaches them; a click leaves the focus alone).
    std::vector<QWidget*> arrows() const;

    // What a click on an arrow does: step the value (never past the ends), then signal.
    void clickDown();
    void clickUp();

  signals:
    void DownClick();
    void UpClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int clamp(int value) const;

    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int min_ = 0;
    int max_ = 10;
    int value_ = 0;
};

}  // namespace kiv
