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
        icon_ = number;
        setPixmap(IconLibrary::picture(number));
    } else {
        icon_ = 0;
        clear();
    }
}

}  // namespace kiv
