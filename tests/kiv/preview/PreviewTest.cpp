// The icon preview: pages of fifteen pictures with their numbers, the last page's empty cells,
// paging by keys and wheel, and the host protocol with nothing to start.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "kiv/icons/IconLibrary.h"
#include "kiv/icons/frmResources.h"
#include "kiv/panel/IconPictureBox.h"
#include "kiv/preview/ctlPreviewImages.h"
#include "platform/HostEventSink.h"
#include "platform/RecordingDesktopServices.h"

namespace {

using kiv::ctlPreviewImages;

// The first picture number each cell shows ("-" and no picture past the last one).
void expectPage(const ctlPreviewImages& preview, int firstNumber, const char* context) {
    for (int i = 0; i < ctlPreviewImages::kCells; ++i) {
        const int n = firstNumber + i;
        const bool shown = n <= IconLibrary::count();
        EXPECT_EQ(preview.picture(i)->icon(), shown ? n : 0) << context << ", cell " << i;
        EXPECT_EQ(preview.picture(i)->pixmap().isNull(), !shown) << context << ", cell " << i;
        EXPECT_EQ(preview.number(i)->text(), shown ? QString::number(n) : QStringLiteral("-"))
            << context << ", cell " << i;
    }
}

class Preview : public ::testing::Test {
  protected:
    plat::RecordingDesktopServices desk;
    ctlPreviewImages preview;
};

TEST_F(Preview, StartsOnTheFirstOfFortySixPagesWithItsLookAndElements) {
    EXPECT_EQ(ctlPreviewImages::pageCount(IconLibrary::count()), 46);
    const QSlider* slider = preview.pictureNumSlider();
    EXPECT_EQ(slider->objectName(), "sldPictureNum");
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 46);
    EXPECT_EQ(slider->value(), 1);
    expectPage(preview, 1, "page 1");

    EXPECT_EQ(preview.palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xF8));
    EXPECT_TRUE(preview.autoFillBackground());
    EXPECT_EQ(preview.cursor().shape(), Qt::ArrowCursor);
    // One row without gaps, each label centred under its picture.
    for (int i = 0; i < ctlPreviewImages::kCells; ++i) {
        const QRect box = preview.picture(i)->geometry();
        EXPECT_EQ(box.size(), QSize(36, 36)) << i;
        EXPECT_EQ(box.x(), preview.picture(0)->x() + 36 * i) << i;
        EXPECT_EQ(box.y(), preview.picture(0)->y()) << i;
        EXPECT_EQ(preview.picture(i)->objectName(), QStringLiteral("picThis(%1)").arg(i));
        EXPECT_EQ(preview.number(i)->objectName(), QStringLiteral("lblNum(%1)").arg(i));
        EXPECT_EQ(preview.number(i)->geometry().center().x(), box.center().x()) << i;
        EXPECT_GE(preview.number(i)->y(), box.bottom()) << i;
        EXPECT_TRUE(preview.number(i)->alignment() & Qt::AlignHCenter) << i;
        EXPECT_EQ(preview.picture(i)->parentWidget()->objectName(), "Frame1");
    }
    EXPECT_GT(preview.picture(0)->parentWidget()->y(), slider->geometry().bottom());
    EXPECT_TRUE(desk.messageTexts().empty());
}

TEST_F(Preview, EachPageShowsItsFifteenPicturesAndTheLastPageDashesPastTheEnd) {
    QSlider* slider = preview.pictureNumSlider();
    const struct {
        int page;
        int first;
    } pages[] = {{2, 16}, {46, 676}, {45, 661}, {1, 1}};
    for (const auto& p : pages) {
        slider->setValue(p.page);
        expectPage(preview, p.first, ("page " + std::to_string(p.page)).c_str());
    }
    // The pictures are the library's own.
    slider->setValue(46);
    EXPECT_EQ(preview.picture(3)->pixmap().toImage(), IconLibrary::picture(679).toImage());
    slider->setValue(1);
    EXPECT_EQ(preview.picture(0)->pixmap().toImage(), IconLibrary::picture(1).toImage());
    EXPECT_TRUE(desk.messageTexts().empty());
}

// What a screen reader gets: the slider by what it does, each picture by what it shows (the
// icon set's manifest), described by its number.
TEST_F(Preview, TheSliderAndThePicturesAreNamedForScreenReaders) {
    const auto text = [](QWidget* w, QAccessible::Text which) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(which) : QStringLiteral("<no interface>");
    };
    EXPECT_EQ(text(preview.pictureNumSlider(), QAccessible::Name), "Icon page");
    EXPECT_EQ(text(preview.picture(0), QAccessible::Name), "process stop");
    EXPECT_EQ(text(preview.picture(0), QAccessible::Description), "Icon 1 (StopSign)");
    preview.pictureNumSlider()->setValue(7);  // pictures 91 to 105
    EXPECT_EQ(text(preview.picture(8), QAccessible::Name), "blue circle");
    EXPECT_EQ(text(preview.picture(8), QAccessible::Description), "Icon 99");
    // Every picture of the set has a name of its own words.
    for (int n = 1; n <= IconLibrary::count(); ++n) {
        const QString name = IconLibrary::name(n);
        EXPECT_FALSE(name.isEmpty()) << n;
        EXPECT_FALSE(name.contains('/') || name.contains('-') || name.contains('(')) << n;
    }
    EXPECT_TRUE(IconLibrary::name(0).isEmpty());
    EXPECT_TRUE(IconLibrary::name(IconLibrary::count() + 1).isEmpty());
}

TEST(PreviewPages, PageCountIsTheCountDividedByFifteenRoundedUp) {
    const struct {
        int count, pages;
    } cases[] = {{1, 1}, {15, 1}, {16, 2}, {30, 2}, {675, 45}, {679, 46}, {690, 46}, {691, 47}};
    for (const auto& c : cases) EXPECT_EQ(ctlPreviewImages::pageCount(c.count), c.pages) << c.count;
}

TEST_F(Preview, DecodesOnlyThePicturesAPageShows) {
    const ImageList& icons = frmResources::instance().ilstIcons();
    // Page 30 (pictures 436 to 450) is shown by no other test.
    EXPECT_FALSE(icons.isDecoded(436));
    EXPECT_FALSE(icons.isDecoded(450));
    preview.pictureNumSlider()->setValue(30);
    EXPECT_TRUE(icons.isDecoded(436));
    EXPECT_TRUE(icons.isDecoded(450));
    EXPECT_FALSE(icons.isDecoded(451));
}

TEST_F(Preview, KeysOnTheSliderPageThroughTheSet) {
    preview.show();
    QApplication::setActiveWindow(&preview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    QSlider* slider = preview.pictureNumSlider();
    slider->setFocus();
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {
        {Qt::Key_Right, 2},     {Qt::Key_Down, 3},     {Qt::Key_Left, 2},   {Qt::Key_Up, 1},
        {Qt::Key_Up, 1},        {Qt::Key_PageDown, 6}, {Qt::Key_PageUp, 1}, {Qt::Key_End, 46},
        {Qt::Key_PageDown, 46}, {Qt::Key_Right, 46},   {Qt::Key_Left, 45},  {Qt::Key_Home, 1},
    };
    for (const auto& s : steps) {
        QTest::keyClick(slider, s.key);
        ASSERT_EQ(slider->value(), s.page) << "key " << s.key;
        EXPECT_EQ(preview.number(0)->text(), QString::number(s.page * 15 - 14));
    }
    expectPage(preview, 1, "after Home");
}

TEST_F(Preview, EachWheelNotchTurnsOnePageOverThePicturesAndOverTheSlider) {
    preview.show();
    QApplication::setActiveWindow(&preview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    QSlider* slider = preview.pictureNumSlider();
    // A wheel event as the window system delivers it to the widget under the mouse: one that
    // the widget ignores goes on to its parents.
    auto wheel = [&](QWidget* over, int angle) {
        const QPointF local = over->rect().center();
        QWheelEvent event(local, over->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(over, &event);  // sendEvent would make it a synthetic one
    };
    wheel(preview.picture(7), -120);  // towards the user: on
    EXPECT_EQ(slider->value(), 2);
    wheel(preview.number(3), -240);
    EXPECT_EQ(slider->value(), 4);
    wheel(slider, 120);  // away: back
    EXPECT_EQ(slider->value(), 3);
    // A fine-grained wheel turns a page once its turns add up to a notch.
    wheel(slider, -60);
    EXPECT_EQ(slider->value(), 3);
    wheel(slider, -60);
    EXPECT_EQ(slider->value(), 4);
    expectPage(preview, 46, "page 4");
}

class CountingHost : public plat::HostEventSink {
  public:
    int events = 0;
    void controlEvent(plat::XtenderControl&, int, std::vector<plat::Value>&) override { ++events; }
};

TEST_F(Preview, StartsForTheHostWithoutAskingOrRaisingAnything) {
    CountingHost host;
    preview.setHostEventSink(&host);
    preview.call("XtenderInit");
    EXPECT_EQ(preview.call("Test").toInt32(), 1);
    try {
        preview.call("NotifyListener", {QStringLiteral("nNewId")});
        ADD_FAILURE() << "NotifyListener is offered";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), 438);
    }
    EXPECT_EQ(host.events, 0);
    EXPECT_TRUE(preview.propertyNames().isEmpty());
    expectPage(preview, 1, "after XtenderInit");
    EXPECT_TRUE(desk.messageTexts().empty());
}

}  // namespace
