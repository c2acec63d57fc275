// The icons on a screen with a scale factor of 2. CTest runs these tests a second time with
// QT_SCALE_FACTOR=2 (icons_tests_at_scale_factor_2); without it they are skipped.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "kiv/panel/IconPictureBox.h"

namespace {

bool atScaleFactorTwo() {
    return !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR");
}

}  // namespace

// A picture box shows the 64-pixel drawing pixel for pixel, not the 32-pixel picture scaled up
// by the painter. The numbers cover vector drawings, the two compositions (4, 49) and Tango
// bitmaps with their pixels doubled (391, 594).
TEST(AtScaleFactorTwo, PictureBoxesDrawThe64PixelVariant) {
    if (!atScaleFactorTwo()) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    for (int n : {1, 4, 49, 391, 594, 679}) {
        kiv::IconPictureBox box;
        box.resize(32, 32);
        box.setIcon(n);
        QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(64, 64)) << n;
        shown.setDevicePixelRatio(1.0);

        QImage drawing(QStringLiteral(":/kiv/icons/png/%1@2x.png").arg(n, 4, 10, QLatin1Char('0')));
        drawing.setDevicePixelRatio(1.0);
        QImage expected(64, 64, QImage::Format_RGB32);
        expected.fill(box.palette().color(QPalette::Base));
        QPainter painter(&expected);
        painter.drawImage(0, 0, drawing);
        painter.end();
        EXPECT_TRUE(shown == expected) << "picture " << n << " is not its 64-pixel drawing";
    }
}
