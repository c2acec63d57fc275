#include "kiv/icons/IconLibrary.h"

#include "kiv/icons/frmResources.h"

int IconLibrary::count() {
    return frmResources::instance().ilstIcons().count();
}

QPixmap IconLibrary::picture(int number) {
    return frmResources::instance().ilstIcons().picture(number);
}

QString IconLibrary::key(int number) {
    return frmResources::instance().ilstIcons().key(number);
}
