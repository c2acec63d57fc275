#pragma once
// An ordered, read-only list of pictures numbered from 1, each optionally named by a text key.
// Pictures are decoded from their files on first request and kept once decoded. A picture file
// may have a variant at twice the size beside it ("0001@2x.png" for "0001.png"), which is drawn
// in its place on screens with a device pixel ratio above 1.
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

#include "kiv/KIVExport.h"

class KIV_EXPORT ImageList : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        QString path;  // file or resource holding the picture
        QString key;   // empty when the picture has no key
    };

    ImageList(QSize imageSize, std::vector<Entry> entries, QObject* parent = nullptr);

    int count() const { return static_cast<int>(entries_.size()); }
    // The list's nominal picture size.
    QSize imageSize() const { return imageSize_; }
    // Picture `number` (1 to count()) for the application's device pixel ratio; a null pixmap
    // for any other number.
    QPixmap picture(int number) const;
    // Picture `number` for a device pixel ratio. At 1 or below: the picture file as stored.
    // Above 1: the "@2x" variant when there is one, marked with its ratio so that it covers
    // imageSize() in device-independent pixels (resampled to the ratio when that is below 2);
    // else the picture file. A null pixmap for numbers out of range.
    QPixmap picture(int number, qreal devicePixelRatio) const;
    // The key of picture `number`, empty when it has none or the number is out of range.
    QString key(int number) const;
    // The number of the picture with this key, 0 when none has it.
    int numberOf(const QString& key) const;
    // The file of the variant at twice the size beside `path`: "…/0001@2x.png" for "…/0001.png".
    static QString variantPath(const QString& path);

    // Decoding state, for callers that care about start-up cost.
    bool isDecoded(int number) const;
    int decodedCount() const { return decodedCount_; }

  private:
    bool inRange(int number) const { return number >= 1 && number <= count(); }
    QPixmap decodeHigh(std::size_t i, qreal devicePixelRatio) const;

    QSize imageSize_;
    std::vector<Entry> entries_;
    mutable std::vector<QPixmap> pixmaps_;      // at ratio 1
    mutable std::vector<QPixmap> highPixmaps_;  // at the last ratio above 1 asked for
    mutable std::vector<qreal> highRatios_;     // that ratio; 0 until asked
    mutable std::vector<bool> lowLoaded_;
    mutable std::vector<bool> decoded_;  // either size
    mutable int decodedCount_ = 0;
};
