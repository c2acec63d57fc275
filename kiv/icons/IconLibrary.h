#pragma once
// The numbered icon set that alerts name by number (1 to count()) and the icon preview pages
// through. Pictures are 32 by 32 (each also drawn at 64 by 64 for screens with a device pixel
// ratio above 1) and decoded on first request.
#include <QPixmap>
#include <QString>

#include "kiv/KIVExport.h"

class KIV_EXPORT IconLibrary {
  public:
    // Number of pictures: 679.
    static int count();
    // Picture `number`, ready for a picture box at the application's device pixel ratio; a
    // null pixmap for 0, negative numbers and numbers above count().
    static QPixmap picture(int number);
    // The same for a device pixel ratio: 32 by 32 device-independent pixels, from the 64-pixel
    // drawing for a ratio above 1.
    static QPixmap picture(int number, qreal devicePixelRatio);
    // The key of picture `number` ("StopSign" for 1 ... "Information2" for 8), else empty.
    static QString key(int number);
    // What picture `number` shows, for screen readers: its name in the icon set's manifest in
    // words ("process stop" for 1, "blue circle" for 99); empty for numbers out of range.
    static QString name(int number);
    // The PNG file (a resource) of picture `number` drawn at 32 pixels (`twice` false) or 64;
    // empty for numbers out of range. Needs no user interface: servers read it.
    static QString pictureFile(int number, bool twice);
};
