#include "DesktopIdentity.h"

#include <QApplication>
#include <QIcon>

// Resources of a static library are registered by hand, outside any namespace.
static void registerResources() { Q_INIT_RESOURCE(host); }

namespace DesktopIdentity {

void apply() {
    registerResources();
    const QString desktopFile = QString::fromLatin1(kDesktopFileName);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
    QGuiApplication::setDesktopFileName(desktopFile);
    QApplication::setWindowIcon(QIcon::fromTheme(
        desktopFile, QIcon(QStringLiteral(":/host/") + desktopFile + QStringLiteral(".png"))));
}

}  // namespace DesktopIdentity
