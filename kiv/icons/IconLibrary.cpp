#include "kiv/icons/IconLibrary.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "kiv/icons/frmResources.h"

namespace {

// The pictures' names from the manifest (number, key, package, version, name, licence; one
// header line): the last part of the name's path, without a remark in brackets, in words.
std::vector<QString> readNames() {
    std::vector<QString> names;
    QFile manifest(QStringLiteral(":/kiv/icons/MANIFEST.tsv"));
    if (!manifest.open(QIODevice::ReadOnly)) return names;
    static const QRegularExpression remark(QStringLiteral("\\s*\\(.*\\)\\s*$"));
    manifest.readLine();  // the header
    while (!manifest.atEnd()) {
        const QStringList cells = QString::fromUtf8(manifest.readLine()).split(QLatin1Char('\t'));
        if (cells.size() < 5) continue;
        const int number = cells[0].toInt();
        if (number < 1) continue;
        QString name = cells[4];
        name.remove(remark);
        name = name.section(QLatin1Char('/'), -1).replace(QLatin1Char('-'), QLatin1Char(' '));
        if (names.size() < static_cast<size_t>(number)) names.resize(static_cast<size_t>(number));
        names[static_cast<size_t>(number - 1)] = name.trimmed();
    }
    return names;
}

}  // namespace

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

QString IconLibrary::name(int number) {
    thread_local const std::vector<QString> names = readNames();
    if (number < 1 || static_cast<size_t>(number) > names.size()) return {};
    return names[static_cast<size_t>(number - 1)];
}

QString IconLibrary::pictureFile(int number, bool twice) {
    if (number < 1 || number > frmResources::kIconCount) return {};
    const QString path = frmResources::iconPath(number);
    return twice ? ImageList::variantPath(path) : path;
}
