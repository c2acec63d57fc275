#pragma once
// Where the panel takes its alert pictures from: the icon library, numbered from 1.
#include <QPixmap>

namespace kiv {

class IconSource {
  public:
    // The number of pictures in the library.
    static int count();
    // Picture `number` (1 to count()); a null pixmap for any other number.
    static QPixmap picture(int number);
};

}  // namespace kiv
