#include "kiv/icons/frmResources.h"

#include <QCoreApplication>
#include <QPointer>
#include <array>

namespace {

// Keys of the message symbols at the head of the set, in two styles.
constexpr std::array<const char*, 8> kKeys = {"StopSign",     "Question",    "Exclamation",
                                              "Information",  "StopSign2",   "Question2",
                                              "Exclamation2", "Information2"};

std::vector<ImageList::Entry> iconEntries() {
    std::vector<ImageList::Entry> entries;
    entries.reserve(frmResources::kIconCount);
    for (int n = 1; n <= frmResources::kIconCount; ++n) {
        ImageList::Entry e;
        e.path = frmResources::iconPath(n);
        if (n <= static_cast<int>(kKeys.size())) e.key = QString::fromLatin1(kKeys[n - 1]);
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

// The four digits written into a copy of the pattern (QString::arg would parse the pattern
// again for each of hundreds of pictures, at the panel's start).
QString frmResources::iconPath(int number) {
    static constexpr QStringView kPattern = u":/kiv/icons/png/0000.png";
    QString path = kPattern.toString();
    QChar* digits = path.data() + path.indexOf(QLatin1Char('0'));
    for (int k = 3; k >= 0; --k, number /= 10) digits[k] = QChar(u'0' + number % 10);
    return path;
}

namespace {

struct FormHolder {
    QPointer<frmResources> form;
    ~FormHolder() {
        // A form still alive after the application object is gone is left to the process end:
        // widgets must not be destroyed without it.
        if (form && QCoreApplication::instance()) delete form.data();
    }
};

thread_local FormHolder holder;

}  // namespace

frmResources::frmResources(QWidget* parent)
    : QWidget(parent), ilstIcons_(new ImageList(QSize(32, 32), iconEntries(), this)) {
    setObjectName(QStringLiteral("frmResources"));
    setWindowTitle(QStringLiteral("Internals"));
    ilstIcons_->setObjectName(QStringLiteral("ilstIcons"));
}

frmResources& frmResources::instance() {
    if (!holder.form) holder.form = new frmResources;
    return *holder.form;
}

bool frmResources::exists() {
    return !holder.form.isNull();
}
