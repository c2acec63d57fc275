#include "kiv/icons/IconLibrary.h"

#include "kiv/icons/frmResources.h"

int IconLibrary::count() {
    return frmResources::instance().ilstIcons().count();
}

QPixmap IconLibrary::picture(int number) {
    return frmResources::instance().ilstIcons().picture(number);
}

QPixmap IconLibrary::picture(int number, qreal devicePixelRatio) {
    return frmResources::instance().ilstIcons().picture(number, devicePixelRatio);
}

QString IconLibrary::key(int number) {
    return frmResources::instance().ilstIcons().key(number);
}

QString IconLibrary::pictureFile(int number, bool twice) {
    if (number < 1 || number > frmResources::kIconCount) return {};
    const QString path = frmResources::iconPath(number);
    return twice ? ImageList::variantPath(path) : path;
}
