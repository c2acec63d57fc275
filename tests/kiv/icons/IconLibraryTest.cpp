// The numbered icon set: count, keys, range of numbers, picture size, distinctness, the 64-pixel
// variants, laziness.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <climits>
#include <cmath>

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

// Mean difference per channel (0 to 255) between a 64-pixel picture reduced to 32 pixels (each
// 2 by 2 block averaged) and a 32-pixel one, colours weighted by their opacity.
double halvedDifference(const QImage& high, const QImage& low) {
    const QImage h = high.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage l = low.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double total = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int d = 0; d < 4; ++d)
                    sum += h.constScanLine(2 * y + d / 2)[(2 * x + d % 2) * 4 + c];
                total += std::abs(sum / 4.0 - l.constScanLine(y)[x * 4 + c]);
            }
        }
    }
    return total / (32 * 32 * 4);
}

QString variantResource(int n) {
    return QStringLiteral(":/kiv/icons/png/%1@2x.png").arg(n, 4, 10, QLatin1Char('0'));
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

// Screen readers' names come from the manifest's name cell: its last path part in words, a
// remark in brackets left out; nothing for numbers outside the set.
TEST(IconLibrary, NamesArePathEndsInWordsWithoutRemarks) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{1, "process stop"},
                 {4, "help browser"},
                 {99, "blue circle"},
                 {679, "drive removable media"},
                 {0, ""},
                 {680, ""},
                 {-1, ""},
                 {INT_MAX, ""}};
    for (const auto& c : cases) EXPECT_EQ(IconLibrary::name(c.number), c.name) << c.number;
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

// Every picture has a 64-pixel variant showing the same picture, and a device pixel ratio of 2
// gets that variant rather than the 32-pixel picture scaled up.
TEST(IconLibrary, EveryPictureHasA64PixelVariantOfTheSamePicture) {
    for (int n = 1; n <= IconLibrary::count(); ++n) {
        const QImage drawn(variantResource(n));
        ASSERT_EQ(drawn.size(), QSize(64, 64)) << n;
        // The generator takes a vector drawing that differs more than this for another picture.
        EXPECT_LE(halvedDifference(drawn, IconLibrary::picture(n, 1.0).toImage()), 30.0) << n;

        const QPixmap high = IconLibrary::picture(n, 2.0);
        ASSERT_EQ(high.size(), QSize(64, 64)) << n;
        EXPECT_EQ(high.devicePixelRatio(), 2.0) << n;
        EXPECT_EQ(pixelDigest(high), pixelDigest(QPixmap::fromImage(drawn))) << n;
    }
    EXPECT_EQ(IconLibrary::picture(3, 1.0).size(), QSize(32, 32));
    EXPECT_TRUE(IconLibrary::picture(680, 2.0).isNull());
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

// A picture file with its "@2x" variant beside it (red at 32 pixels, blue at 64, so that the
// source shows in the colour) and one without: what each device pixel ratio gets.
TEST(ImageList, ChoosesTheVariantByTheDevicePixelRatio) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage low(32, 32, QImage::Format_ARGB32);
    low.fill(Qt::red);
    QImage high(64, 64, QImage::Format_ARGB32);
    high.fill(Qt::blue);
    ASSERT_TRUE(low.save(dir.filePath("a.png")));
    ASSERT_TRUE(high.save(dir.filePath("a@2x.png")));
    ASSERT_TRUE(low.save(dir.filePath("b.png")));
    ImageList list(QSize(32, 32), {{dir.filePath("a.png"), ""}, {dir.filePath("b.png"), ""}});

    struct Case {
        int number;
        qreal ratio;
        QSize size;  // in device pixels
        qreal pixmapRatio;
        QColor colour;
    };
    const Case cases[] = {
        {1, 1.0, {32, 32}, 1.0, Qt::red},  {1, 0.5, {32, 32}, 1.0, Qt::red},
        {1, 2.0, {64, 64}, 2.0, Qt::blue}, {1, 1.5, {48, 48}, 1.5, Qt::blue},  // resampled
        {1, 3.0, {64, 64}, 2.0, Qt::blue},  // drawn larger by the painter
        {2, 2.0, {32, 32}, 1.0, Qt::red},   // no variant: the picture file
    };
    for (const Case& c : cases) {
        const QString context = QStringLiteral("picture %1 at %2").arg(c.number).arg(c.ratio);
        const QPixmap pm = list.picture(c.number, c.ratio);
        EXPECT_EQ(pm.size(), c.size) << context.toStdString();
        EXPECT_EQ(pm.devicePixelRatio(), c.pixmapRatio) << context.toStdString();
        EXPECT_EQ(pm.deviceIndependentSize(), QSizeF(32, 32)) << context.toStdString();
        EXPECT_EQ(pm.toImage().pixelColor(10, 10), c.colour) << context.toStdString();
        // Asked again at the same ratio, the kept pixmap is served.
        EXPECT_EQ(list.picture(c.number, c.ratio).cacheKey(), pm.cacheKey())
            << context.toStdString();
    }
    // Each picture counts once as decoded, whatever sizes were drawn.
    EXPECT_EQ(list.decodedCount(), 2);
}
