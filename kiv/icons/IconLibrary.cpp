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
