#pragma once
// A borderless picture box showing one picture of the icon library; remembers the icon number
// it shows (0: none) so that dumps and tests can read it.
#include <QLabel>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT IconPictureBox : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int icon READ icon)
    Q_PROPERTY(int value READ icon)  // the generic name dumps read
  public:
    explicit IconPictureBox(QWidget* parent = nullptr);

    int icon() const { return icon_; }
    // Shows picture `number` of the icon library; 0 or an unknown number removes the picture.
    // The accessible name follows with what the picture shows (the icon manifest's name), and
    // the description with its number: "Icon 3 (Exclamation)", "Icon 120"; both empty without
    // a picture. The picture shown already changes nothing.
    void setIcon(int number);
    void removePicture() { setIcon(0); }

  private:
    int icon_ = 0;
};

}  // namespace kiv
