/*
 * Turns the value of one slider into the fifteen consecutive icon numbers that a row of picture
 * boxes and labels shows. Drags, keys and wheel turns all end in a change of that value, and its
 * signal redraws the row, so no input handler draws anything itself. The constructor has to build
 * the elements, set the slider's range and draw the first page before it connects the signal. The
 * event filter takes keys and wheel turns on the slider, wheelEvent takes wheel turns elsewhere on
 * the control, and both wheel paths share one remainder of unfinished notches.
 */
#include "ctlPreviewImages.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QWheelEvent>

#include "kiv/icons/IconLibrary.h"
#include "kiv/keyboard/PaneSwitch.h"
#include "kiv/keyboard/TabNavigation.h"
#include "kiv/panel/IconPictureBox.h"
#include "platform/Procedure.h"

namespace kiv {

using plat::Procedure;

namespace {

const QString kName = QStringLiteral("KIV.ctlPreviewImages");

// &H00F8FFFF, written blue, green, red.
const QColor kBackColour(0xFF, 0xFF, 0xF8);

constexpr int kMargin = 4;
constexpr int kWheelNotch = 120;  // eighths of a degree

}  // namespace

ctlPreviewImages::ctlPreviewImages(QWidget* parent) : plat::XtenderControl(parent) {
    // The steps below reach the slider through its pointer, which is null until buildForm has run.
    buildForm();
    Procedure proc(kName + QStringLiteral(".UserControl_Initialize"));
    // Key preview: Tab is handled by the control; none of its elements is a Tab target.
    proc(100, [&] {
        TabNavigation::enable(*this, kName, kAllTabKinds);
        PaneSwitch::enable(*this);  // F6 leads out to the host's next pane
    });
    proc(110, [&] { sldPictureNum_->setMinimum(1); });
    // The range is fixed here from the icon count: 40 icons give pages 1 to 3.
    proc(120, [&] { sldPictureNum_->setMaximum(pageCount(IconLibrary::count())); });
    proc(130, [&] {
        const QSignalBlocker quiet(sldPictureNum_);  // the page is drawn below
        sldPictureNum_->setValue(1);
    });
    // drawPage numbers its six statements 140 to 190 here.
    drawPage(proc, 140);
    // Connected last, so that setting the range and the value above cannot trigger a drawing of
    // their own.
    connect(sldPictureNum_, &QSlider::valueChanged, this, &ctlPreviewImages::sldPictureNum_Change);
}

// The elements are Qt children of the control or of its frame and are deleted with their parent;
// the raw pointers own nothing.
ctlPreviewImages::~ctlPreviewImages() = default;

void ctlPreviewImages::buildForm() {
    const int rowWidth = kCells * kCellSize;
    resize(rowWidth + 4 * kMargin, 118);
    // A child widget does not paint the Window colour of its palette unless automatic filling is
    // on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackColour);
    setPalette(pal);
    setCursor(Qt::ArrowCursor);

    sldPictureNum_ = new QSlider(Qt::Horizontal, this);
    sldPictureNum_->setObjectName(QStringLiteral("sldPictureNum"));
    sldPictureNum_->setGeometry(kMargin, kMargin, rowWidth + 2 * kMargin, 30);
    sldPictureNum_->setTickPosition(QSlider::TicksBelow);
    sldPictureNum_->setAccessibleName(QStringLiteral("Icon page"));
    sldPictureNum_->setAccessibleDescription(
        QStringLiteral("Pages through the icons, %1 at a time").arg(kCells));
    sldPictureNum_->setTickInterval(1);
    sldPictureNum_->setSingleStep(1);
    sldPictureNum_->setPageStep(kPagesPerJump);
    // The filter sees keys and wheel turns before the slider does, so the slider's own handling
    // can be replaced.
    sldPictureNum_->installEventFilter(this);
    TabNavigation::setTabIndex(*sldPictureNum_, 0);

    Frame1_ = new QGroupBox(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setGeometry(kMargin, 38, rowWidth + 2 * kMargin, 76);
    TabNavigation::setTabIndex(*Frame1_, 1);

    for (int i = 0; i < kCells; ++i) {
        auto* box = new IconPictureBox(Frame1_);
        box->setObjectName(QStringLiteral("picThis(%1)").arg(i));
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setLineWidth(2);  // a 32 by 32 picture inside a 36 by 36 box
        box->setGeometry(kMargin + i * kCellSize, 12, kCellSize, kCellSize);
        // The indexes must not collide: the pictures take 2 to 16, the labels 17 to 31.
        TabNavigation::setTabIndex(*box, 2 + i);
        picThis_[i] = box;

        auto* label = new QLabel(Frame1_);
        label->setObjectName(QStringLiteral("lblNum(%1)").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setGeometry(kMargin + i * kCellSize, 12 + kCellSize + 2, kCellSize, 18);
        TabNavigation::setTabIndex(*label, 2 + kCells + i);
        lblNum_[i] = label;
    }
}

// Adding 14 before the integer division rounds up: 0 pictures give 0 pages, 15 give 1 and 16 give
// 2.
int ctlPreviewImages::pageCount(int pictureCount) {
    return (pictureCount + kCells - 1) / kCells;
}

void ctlPreviewImages::XtenderInit() {
    Procedure proc(kName + QStringLiteral(".XtenderInit"));
    proc(100, [&] { Shared_Initialize(); });
}

void ctlPreviewImages::Shared_Initialize() {
    // The start-up the controls of KIV share; the preview needs nothing from the host or the
    // database, so it has nothing to do here.
}

void ctlPreviewImages::sldPictureNum_Change() {
    Procedure proc(kName + QStringLiteral(".sldPictureNum_Change"));
    drawPage(proc, 100);
}

// Page p starts at icon 15p - 14, so page 3 starts at 31. With 40 icons its first ten cells show
// 31 to 40 and the last five are emptied and marked with a dash. The starting values of `first`
// and `count` stand if the step that reads them fails; a count of 0 then leads to dashes.
void ctlPreviewImages::drawPage(Procedure& proc, int line) {
    int first = 1;
    int count = 0;
    proc(line, [&] { first = sldPictureNum_->value() * kCells - (kCells - 1); });
    proc(line + 10, [&] { count = IconLibrary::count(); });
    for (int i = 0; i < kCells; ++i) {
        const int n = first + i;
        if (n <= count) {
            proc(line + 20, [&] { picThis_[i]->setIcon(n); });
            proc(line + 30, [&] { lblNum_[i]->setText(QString::number(n)); });
        } else {
            proc(line + 40, [&] { picThis_[i]->removePicture(); });
            proc(line + 50, [&] { lblNum_[i]->setText(QStringLiteral("-")); });
        }
    }
}

// setValue clamps to the slider's range, so no bounds are checked here: Page Up on page 3 asks for
// -2 and lands on page 1. At the end of the range the value stays as it is, no signal is sent and
// nothing is redrawn, yet the key still counts as handled. A QSlider left to itself would raise
// its value on Up and Page Up, the opposite of what is done here.
bool ctlPreviewImages::pageByKey(int key) {
    QSlider& s = *sldPictureNum_;
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            s.setValue(s.value() - 1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            s.setValue(s.value() + 1);
            return true;
        case Qt::Key_PageUp:
            s.setValue(s.value() - s.pageStep());
            return true;
        case Qt::Key_PageDown:
            s.setValue(s.value() + s.pageStep());
            return true;
        case Qt::Key_Home:
            s.setValue(s.minimum());
            return true;
        case Qt::Key_End:
            s.setValue(s.maximum());
            return true;
        default:
            return false;
    }
}

void ctlPreviewImages::pageByWheel(const QWheelEvent& event) {
    const QPoint delta = event.angleDelta();
    // Fine-grained wheels send parts of a notch, which are added up: three turns of 50 make 150,
    // which is one page with 30 left over. The horizontal delta counts only when there is no
    // vertical one.
    wheelRemainder_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= notches * kWheelNotch;
    // A turn away from the user has a positive delta, hence the subtraction.
    if (notches != 0) sldPictureNum_->setValue(sldPictureNum_->value() - notches);
}

bool ctlPreviewImages::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sldPictureNum_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Arrow keys on the numeric keypad carry KeypadModifier and must page too;
            // combinations with Ctrl, Shift or Alt go on to the base class.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
                if (pageByKey(key->key())) return true;
        } else if (event->type() == QEvent::Wheel) {
            pageByWheel(*static_cast<QWheelEvent*>(event));
            // Consumed even when no full notch has been reached, or the slider would also move by
            // its own rule.
            return true;
        }
    }
    return plat::XtenderControl::eventFilter(watched, event);
}

void ctlPreviewImages::wheelEvent(QWheelEvent* event) {
    // Wheel turns over the pictures and numbers come here.
    pageByWheel(*event);
    // An accepted event does not travel on to the parent widget, which might scroll as well.
    event->accept();
}

}  // namespace kiv
