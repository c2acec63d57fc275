#include "IconPictureBox.h"

#include "kiv/icons/IconLibrary.h"

namespace kiv {

IconPictureBox::IconPictureBox(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);  // the window-background colour
}

void IconPictureBox::setIcon(int number) {
    if (number > 0 && number <= IconLibrary::count()) {
        const QPixmap picture = IconLibrary::picture(number);
        // The picture shown already: nothing to lay out or draw again.
        if (icon_ == number && pixmap().cacheKey() == picture.cacheKey()) return;
        icon_ = number;
        setPixmap(picture);
        // Screen readers name the picture by what it shows and describe it by its number and
        // its role, when it has one.
        const QString key = IconLibrary::key(number);
        setAccessibleName(IconLibrary::name(number));
        setAccessibleDescription(key.isEmpty()
                                     ? QStringLiteral("Icon %1").arg(number)
                                     : QStringLiteral("Icon %1 (%2)").arg(number).arg(key));
    } else {
        if (icon_ == 0 && pixmap().isNull()) return;
        icon_ = 0;
        clear();
        setAccessibleName(QString());
        setAccessibleDescription(QString());
    }
}

}  // namespace kiv
