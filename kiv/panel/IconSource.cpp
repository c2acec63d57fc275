#include "IconSource.h"

namespace kiv {

// Stand-in until the icon library is linked in.
int IconSource::count() {
    return 679;
}

QPixmap IconSource::picture(int number) {
    if (number < 1 || number > count()) return {};
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    return p;
}

}  // namespace kiv
