#include "kiv/icons/ImageList.h"

#include <utility>

ImageList::ImageList(QSize imageSize, std::vector<Entry> entries, QObject* parent)
    : QObject(parent),
      imageSize_(imageSize),
      entries_(std::move(entries)),
      pixmaps_(entries_.size()),
      decoded_(entries_.size(), false) {}

QPixmap ImageList::picture(int number) const {
    if (!inRange(number)) return {};
    const auto i = static_cast<std::size_t>(number - 1);
    if (!decoded_[i]) {
        // A picture that fails to load stays null; it is not retried on every request.
        pixmaps_[i] = QPixmap(entries_[i].path);
        decoded_[i] = true;
        ++decodedCount_;
    }
    return pixmaps_[i];
}

QString ImageList::key(int number) const {
    return inRange(number) ? entries_[static_cast<std::size_t>(number - 1)].key : QString();
}

int ImageList::numberOf(const QString& key) const {
    if (key.isEmpty()) return 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key == key) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool ImageList::isDecoded(int number) const {
    return inRange(number) && decoded_[static_cast<std::size_t>(number - 1)];
}
