// Tab and Shift+Tab in the controls of KIV: the panel always lands on Refresh, the icon preview
// never moves the focus.
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "KeyboardFixture.h"
#include "kiv/panel/ctlKIV.h"
#include "kiv/preview/ctlPreviewImages.h"
#include "kiv/panel/IconPictureBox.h"
#include "kiv/panel/UpDownControl.h"
#include "kivdetail/item/ctlAlertDetail.h"

namespace {

using namespace keyboardtest;

const Keys kAllKeys[] = {kTab, kShiftTab, kShiftTabAsTab, kCtrlTab, kCtrlShiftTab, kAltTab};

TEST(PanelTab, EveryTabKeyFromAnywhereLandsOnRefresh) {
    plat::RecordingDesktopServices desk;
    kiv::ctlKIV panel;
    ASSERT_TRUE(activate(panel));
    QWidget* starts[] = {panel.refreshButton(), panel.detail(2),      panel.fixedTextLabel(),
                         panel.moreLabel(),     panel.scrollAlerts(), panel.alertIcon(0)};
    for (QWidget* start : starts) {
        for (const Keys& keys : kAllKeys) {
            press(*start, keys);
            EXPECT_EQ(QApplication::focusWidget(), panel.refreshButton())
                << keys.name << " from " << start->objectName().toStdString();
        }
    }
    EXPECT_TRUE(desk.messageTexts().empty());
}

TEST(PreviewTab, NoTabKeyMovesTheFocusOrThePage) {
    plat::RecordingDesktopServices desk;
    kiv::ctlPreviewImages preview;
    ASSERT_TRUE(activate(preview));
    QSlider* slider = preview.pictureNumSlider();
    slider->setValue(3);
    for (const Keys& keys : kAllKeys) {
        press(*slider, keys);
        EXPECT_EQ(QApplication::focusWidget(), slider) << keys.name;
        EXPECT_EQ(slider->value(), 3) << keys.name;
    }
    EXPECT_TRUE(desk.messageTexts().empty());
}

}  // namespace
