/*
 * Serves pictures by 1-based number, decoding each from its file at the first request and keeping
 * the pixmap. A request ends in the two-argument picture(), which picks one of two caches: one for
 * ratios up to 1, one for the latest ratio above 1. The caches are parallel vectors indexed by
 * number - 1, filled from const methods and therefore mutable.
 */
#include "kiv/icons/ImageList.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <utility>

QString ImageList::variantPath(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString variant = path;
    // A dot counts as the extension's only after the last slash: "a.b/0001" becomes "a.b/0001@2x".
    variant.insert(dot > slash ? dot : path.size(), QStringLiteral("@2x"));
    return variant;
}

// The sizes come from the member entries_, declared ahead of the caches, since the argument has
// been moved from by then.
ImageList::ImageList(QSize imageSize, std::vector<Entry> entries, QObject* parent)
    : QObject(parent),
      imageSize_(imageSize),
      entries_(std::move(entries)),
      pixmaps_(entries_.size()),
      highPixmaps_(entries_.size()),
      highRatios_(entries_.size(), 0.0),
      lowLoaded_(entries_.size(), false),
      decoded_(entries_.size(), false) {}

QPixmap ImageList::picture(int number) const {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return picture(number, app ? app->devicePixelRatio() : 1.0);
}

QPixmap ImageList::picture(int number, qreal devicePixelRatio) const {
    if (!inRange(number)) return {};
    const auto i = static_cast<std::size_t>(number - 1);
    // A picture that fails to load stays null; it is not retried on every request.
    QPixmap* result = nullptr;
    if (devicePixelRatio > 1.0) {
        // One slot per picture: asking for 1.5, then 2, then 1.5 decodes three times. The starting
        // ratio of 0 matches no request that gets here.
        if (highRatios_[i] != devicePixelRatio) {
            highPixmaps_[i] = decodeHigh(i, devicePixelRatio);
            highRatios_[i] = devicePixelRatio;
        }
        result = &highPixmaps_[i];
    } else {
        if (!lowLoaded_[i]) {
            pixmaps_[i] = QPixmap(entries_[i].path);
            lowLoaded_[i] = true;
        }
        result = &pixmaps_[i];
    }
    // Counted once per picture, whichever size came first, and also when the load failed.
    if (!decoded_[i]) {
        decoded_[i] = true;
        ++decodedCount_;
    }
    return *result;
}

QPixmap ImageList::decodeHigh(std::size_t i, qreal devicePixelRatio) const {
    QImage variant;
    QImageReader reader(variantPath(entries_[i].path));
    if (!reader.read(&variant) || imageSize_.isEmpty()) {
        // No variant: the picture file, which the painter scales up.
        return QPixmap(entries_[i].path);
    }
    // The variant covers imageSize() whatever its own size.
    const qreal variantRatio = qreal(variant.width()) / imageSize_.width();
    // With a 64-pixel variant and a nominal width of 32, variantRatio is 2: a ratio of 1.5 gives
    // 48 pixels marked 1.5, and a ratio of 3 keeps the 64 marked 2.
    if (devicePixelRatio < variantRatio) {
        // Between the two sizes: resampled smoothly to the screen's pixels, not left to the
        // painter's nearest-pixel scaling.
        variant = variant.scaled(imageSize_ * devicePixelRatio, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        variant.setDevicePixelRatio(devicePixelRatio);
    } else {
        variant.setDevicePixelRatio(variantRatio);
    }
    return QPixmap::fromImage(std::move(variant));
}

QString ImageList::key(int number) const {
    return inRange(number) ? entries_[static_cast<std::size_t>(number - 1)].key : QString();
}

int ImageList::numberOf(const QString& key) const {
    // Pictures without a key store an empty one, which an empty search would otherwise match.
    if (key.isEmpty()) return 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key == key) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool ImageList::isDecoded(int number) const {
    return inRange(number) && decoded_[static_cast<std::size_t>(number - 1)];
}
