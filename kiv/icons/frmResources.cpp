#include "kiv/icons/frmResources.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::u16string_view kPathPattern = u":/kiv/icons/png/0000.png";
constexpr std::size_t kDigitsAt = kPathPattern.find(u'0');

// The pattern with `number`'s last four digits written in.
constexpr void writeDigits(char16_t* path, int number) {
    for (int k = 3; k >= 0; --k, number /= 10) path[kDigitsAt + k] = char16_t(u'0' + number % 10);
}

// Every picture's path, written when the library is compiled: the panel's first page lists all
// the pictures without making a text for each (QString::fromRawData uses these in place).
constexpr auto kIconPaths = [] {
    std::array<std::array<char16_t, kPathPattern.size()>, frmResources::kIconCount> paths{};
    for (int n = 1; n <= frmResources::kIconCount; ++n) {
        auto& path = paths[static_cast<std::size_t>(n - 1)];
        std::copy(kPathPattern.begin(), kPathPattern.end(), path.begin());
        writeDigits(path.data(), n);
    }
    return paths;
}();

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

QString frmResources::iconPath(int number) {
    if (number >= 1 && number <= kIconCount) {
        const auto& path = kIconPaths[static_cast<std::size_t>(number - 1)];
        return QString::fromRawData(reinterpret_cast<const QChar*>(path.data()),
                                    static_cast<qsizetype>(path.size()));
    }
    QString path =
        QString::fromUtf16(kPathPattern.data(), static_cast<qsizetype>(kPathPattern.size()));
    writeDigits(reinterpret_cast<char16_t*>(path.data()), number);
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
