// The numbered icon set: count, keys, range of numbers, picture size, distinctness, laziness.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <climits>

#include "kiv/icons/IconLibrary.h"
#include "kiv/icons/ImageList.h"
#include "kiv/icons/frmResources.h"

namespace {

QByteArray pixelDigest(const QPixmap& pm) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < img.height(); ++y) {
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4));
    }
    return hash.result();
}

}  // namespace

TEST(IconLibrary, HoldsSixHundredSeventyNinePicturesWithTheMessageKeys) {
    EXPECT_EQ(IconLibrary::count(), 679);
    const char* keys[] = {"StopSign",  "Question",  "Exclamation",  "Information",
                          "StopSign2", "Question2", "Exclamation2", "Information2"};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(IconLibrary::key(n), keys[n - 1]) << n;
    EXPECT_EQ(IconLibrary::key(9), "");
    EXPECT_EQ(IconLibrary::key(0), "");
    EXPECT_EQ(frmResources::instance().ilstIcons().numberOf("Information2"), 8);

    frmResources& form = frmResources::instance();
    EXPECT_EQ(&form, &frmResources::instance());
    EXPECT_EQ(form.objectName(), "frmResources");
    EXPECT_EQ(form.windowTitle(), "Internals");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ilstIcons().objectName(), "ilstIcons");
    EXPECT_EQ(form.ilstIcons().imageSize(), QSize(32, 32));
}

TEST(IconLibrary, NumbersOutsideTheSetGiveNoPicture) {
    for (int n : {0, -1, 680, 32767, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(IconLibrary::picture(n).isNull()) << n;
    }
    EXPECT_FALSE(IconLibrary::picture(1).isNull());
    EXPECT_FALSE(IconLibrary::picture(679).isNull());
}

TEST(IconLibrary, EveryPictureIs32By32AndDiffersFromAllOthers) {
    QMap<QByteArray, int> seen;
    for (int n = 1; n <= IconLibrary::count(); ++n) {
        const QPixmap pm = IconLibrary::picture(n);
        ASSERT_FALSE(pm.isNull()) << n;
        EXPECT_EQ(pm.size(), QSize(32, 32)) << n;
        const QByteArray digest = pixelDigest(pm);
        EXPECT_FALSE(seen.contains(digest)) << n << " repeats " << seen.value(digest);
        seen.insert(digest, n);
    }
    EXPECT_EQ(seen.size(), 679);
}

TEST(IconLibrary, DecodesOnlyThePicturesAskedFor) {
    frmResources form;
    ImageList& list = form.ilstIcons();
    EXPECT_EQ(list.count(), 679);
    EXPECT_EQ(list.decodedCount(), 0);

    const QPixmap first = list.picture(49);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(list.decodedCount(), 1);
    EXPECT_TRUE(list.isDecoded(49));
    EXPECT_FALSE(list.isDecoded(48));

    // Asking again serves the kept picture; numbers out of range decode nothing.
    EXPECT_EQ(list.picture(49).cacheKey(), first.cacheKey());
    list.picture(0);
    list.picture(680);
    EXPECT_EQ(list.decodedCount(), 1);

    // The shared form answers the count without decoding.
    const int before = frmResources::instance().ilstIcons().decodedCount();
    IconLibrary::count();
    EXPECT_EQ(frmResources::instance().ilstIcons().decodedCount(), before);
}

TEST(ImageList, UnreadableEntryGivesNoPictureAndIsNotRetried) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath("a.png")));

    ImageList list(QSize(32, 32), {{dir.filePath("a.png"), "A"}, {dir.filePath("gone.png"), ""}});
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.picture(1).toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(list.picture(2).isNull());
    EXPECT_TRUE(list.picture(2).isNull());
    EXPECT_EQ(list.decodedCount(), 2);
    EXPECT_EQ(list.numberOf("A"), 1);
    EXPECT_EQ(list.numberOf(""), 0);
    EXPECT_EQ(list.numberOf("B"), 0);
}
