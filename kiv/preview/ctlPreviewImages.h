#pragma once
// The icon preview: pages through the numbered icon set fifteen pictures at a time, each with its
// number underneath, so that a rule author can pick the number to write into a rule. It needs
// neither the database nor any value from the host. The current page is the slider's value.
#include <QString>
#include <array>

#include "kiv/KIVExport.h"
#include "platform/XtenderControl.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace plat {
class Procedure;
}

namespace kiv {

class IconPictureBox;

class KIV_EXPORT ctlPreviewImages : public plat::XtenderControl {
    Q_OBJECT
  public:
    static constexpr int kCells = 15;        // pictures on a page
    static constexpr int kCellSize = 36;     // a picture box, border included
    static constexpr int kPagesPerJump = 5;  // Page Up / Page Down

    explicit ctlPreviewImages(QWidget* parent = nullptr);
    ~ctlPreviewImages() override;

    // Host protocol: nothing to start; no host value is read, no connection opened and no host
    // event raised. Test answers 1; NotifyListener is not offered.
    void XtenderInit() override;
    bool offersNotifyListener() const override { return false; }

    // Number of pages for `pictureCount` pictures: the count divided by 15, rounded up.
    static int pageCount(int pictureCount);

    // Elements, for the host's dump and for tests.
    QSlider* pictureNumSlider() const { return sldPictureNum_; }
    IconPictureBox* picture(int cell) const { return picThis_.at(cell); }
    QLabel* number(int cell) const { return lblNum_.at(cell); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void buildForm();
    void Shared_Initialize();
    void sldPictureNum_Change();
    // Shows the page the slider selects; the statements are numbered from `line` on, and a cell
    // that fails leaves the others to be drawn.
    void drawPage(plat::Procedure& proc, int line);
    // Keys on the slider: Left/Up a page back, Right/Down a page on, Page Up/Down five pages,
    // Home/End the first and the last page. False for other keys.
    bool pageByKey(int key);
    // One page per notch of the wheel: towards the user goes on, away goes back.
    void pageByWheel(const QWheelEvent& event);

    QSlider* sldPictureNum_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    std::array<IconPictureBox*, kCells> picThis_{};
    std::array<QLabel*, kCells> lblNum_{};
    int wheelRemainder_ = 0;  // eighths of a degree not yet turned into pages
};

}  // namespace kiv
