#pragma once
// An ordered, read-only list of pictures numbered from 1, each optionally named by a text key.
// Pictures are decoded from their files on first request and kept once decoded.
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
    // Picture `number` (1 to count()); a null pixmap for any other number.
    QPixmap picture(int number) const;
    // The key of picture `number`, empty when it has none or the number is out of range.
    QString key(int number) const;
    // The number of the picture with this key, 0 when none has it.
    int numberOf(const QString& key) const;

    // Decoding state, for callers that care about start-up cost.
    bool isDecoded(int number) const;
    int decodedCount() const { return decodedCount_; }

  private:
    bool inRange(int number) const { return number >= 1 && number <= count(); }

    QSize imageSize_;
    std::vector<Entry> entries_;
    mutable std::vector<QPixmap> pixmaps_;
    mutable std::vector<bool> decoded_;
    mutable int decodedCount_ = 0;
};
