// The Tab mechanism on a form of its own: the choice of target by tab index in both directions,
// the kinds a control accepts, hidden, disabled and nested elements, the caret, the swallowed
// Tab character, a held Tab key and the report when no element has the focus.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <memory>

#include "KeyboardFixture.h"
#include "kiv/keyboard/TabNavigation.h"
#include "platform/ActiveControl.h"

namespace {

using kiv::ControlKind;
using kiv::TabNavigation;
using namespace keyboardtest;

// A nested control of the system's own: its parts are its own business, whatever they carry.
class NestedControl : public plat::ActiveControl {
  public:
    explicit NestedControl(QWidget* parent) : plat::ActiveControl(parent) {}
    plat::Value invoke(const QString&, std::vector<plat::Value>&, plat::CallKind) override {
        throw plat::RuntimeError::notSupported();
    }
};

template <class W>
W* element(QWidget* parent, const char* name, int tabIndex) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    TabNavigation::setTabIndex(*w, tabIndex);
    return w;
}

// Elements made out of tab order, some inside a frame:
//   0 txtOff (disabled)  1 fraBox (frame)  2 optX  3 txtA (in the frame)  4 chkC  5 cmdGo
//   6 lstL  7 txtB (multi-line)  8 comC  9 txtHidden  10 txtLast (rich text)  11 grdG
//   12 ctlNested (a nested control whose text box carries 13)
class TabForm : public ::testing::Test {
  public:
    void SetUp() override {
        form = std::make_unique<QWidget>();
        form->setObjectName("form");
        form->resize(400, 400);
        element<QTextEdit>(form.get(), "txtLast", 10);
        element<QPushButton>(form.get(), "cmdGo", 5);
        auto* frame = element<QGroupBox>(form.get(), "fraBox", 1);
        element<QLineEdit>(frame, "txtA", 3);
        element<QTableWidget>(form.get(), "grdG", 11);
        element<QLineEdit>(form.get(), "txtHidden", 9)->hide();
        element<QRadioButton>(form.get(), "optX", 2);
        element<QPlainTextEdit>(form.get(), "txtB", 7);
        element<QComboBox>(form.get(), "comC", 8);
        element<QLineEdit>(form.get(), "txtOff", 0)->setEnabled(false);
        element<QCheckBox>(form.get(), "chkC", 4);
        element<QListWidget>(form.get(), "lstL", 6);
        auto* nested = element<NestedControl>(form.get(), "ctlNested", 12);
        element<QLineEdit>(nested, "txtInner", 13);
        // Every element sits apart, so that none hides another.
        int y = 0;
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setGeometry(0, (y++) * 28, 200, 26);
        frame->findChild<QLineEdit*>("txtA")->setGeometry(10, 4, 100, 20);
    }

    QWidget& at(const char* name) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
    // Enables navigation for the kinds and shows the form.
    void navigate(kiv::ControlKinds kinds) {
        TabNavigation::enable(*form, "KIV.ctlTest", kinds);
        ASSERT_TRUE(activate(*form));
    }

    plat::RecordingDesktopServices desk;
    std::unique_ptr<QWidget> form;
};

struct Move {
    const char* from;
    Keys keys;
    const char* to;
};

void expectMoves(TabForm& t, std::initializer_list<Move> moves) {
    for (const Move& m : moves) {
        press(t.at(m.from), m.keys);
        EXPECT_EQ(focusName(), m.to) << m.keys.name << " from " << m.from;
    }
}

TEST_F(TabForm, EveryKindMovesByTabIndexSkippingHiddenDisabledAndOtherKinds) {
    navigate(kiv::kAllTabKinds);
    expectMoves(*this, {
                           {"optX", kTab, "txtA"},          // into the frame
                           {"txtA", kTab, "chkC"},          // out of it
                           {"chkC", kTab, "cmdGo"},         //
                           {"cmdGo", kTab, "lstL"},         //
                           {"lstL", kTab, "txtB"},          //
                           {"txtB", kTab, "comC"},          //
                           {"comC", kTab, "txtLast"},       // past the hidden 9
                           {"txtLast", kTab, "optX"},       // wraps past grid and nested control
                           {"grdG", kTab, "optX"},          // from an element that is no target
                           {"optX", kShiftTab, "txtLast"},  // first to last, not the disabled 0
                           {"cmdGo", kShiftTab, "chkC"},    //
                           {"grdG", kShiftTab, "txtLast"},  //
                           {"txtLast", kShiftTabAsTab, "comC"},
                       });
    EXPECT_TRUE(desk.messageTexts().empty());
}

TEST_F(TabForm, TextBoxesOnlyCycleInBothDirectionsAndModifiersOtherThanShiftGoForwards) {
    navigate(ControlKind::TextBox);
    expectMoves(*this, {
                           {"txtA", kTab, "txtB"},
                           {"txtB", kTab, "txtLast"},  // the hidden text box is skipped
                           {"txtLast", kTab, "txtA"},  // and so is the disabled one
                           {"txtA", kShiftTab, "txtLast"},
                           {"txtLast", kShiftTab, "txtB"},
                           {"txtB", kShiftTab, "txtA"},
                           {"cmdGo", kTab, "txtB"},  // from elements that are no targets
                           {"cmdGo", kShiftTab, "txtA"},
                           {"lstL", kShiftTabAsTab, "txtA"},
                           {"ctlNested", kTab, "txtA"},  // its own text box is not one of ours
                           {"txtB", kCtrlTab, "txtLast"},
                           {"txtB", kCtrlShiftTab, "txtLast"},
                           {"txtB", kAltTab, "txtLast"},
                           // Backwards from below the first text box: no previous, no move.
                           {"optX", kShiftTab, "optX"},
                       });
    EXPECT_TRUE(desk.messageTexts().empty());
}

TEST_F(TabForm, AMovedToTextBoxHasTheCaretAtTheEndAndNothingSelected) {
    navigate(ControlKind::TextBox);
    auto& line = static_cast<QLineEdit&>(at("txtA"));
    auto& plain = static_cast<QPlainTextEdit&>(at("txtB"));
    auto& rich = static_cast<QTextEdit&>(at("txtLast"));
    line.setText("Unpaid invoice");
    line.setSelection(2, 4);
    plain.setPlainText("first line\nsecond line");
    plain.selectAll();
    rich.setPlainText("note");
    rich.selectAll();

    press(rich, kTab);
    EXPECT_EQ(focusName(), "txtA");
    EXPECT_EQ(line.cursorPosition(), line.text().size());
    EXPECT_FALSE(line.hasSelectedText());
    press(line, kTab);
    EXPECT_EQ(plain.textCursor().position(), plain.toPlainText().size());
    EXPECT_FALSE(plain.textCursor().hasSelection());
    press(plain, kTab);
    EXPECT_EQ(rich.textCursor().position(), rich.toPlainText().size());
    EXPECT_FALSE(rich.textCursor().hasSelection());
}

TEST_F(TabForm, NoTextBoxReceivesATabCharacter) {
    navigate(ControlKind::TextBox);
    auto textOf = [](QWidget& w) {
        if (auto* line = qobject_cast<QLineEdit*>(&w)) return line->text();
        return w.property("plainText").toString();
    };
    for (const char* name : {"txtA", "txtB", "txtLast"}) {
        for (const Keys& keys : {kTab, kShiftTab, kCtrlTab, kCtrlShiftTab}) {
            QWidget& box = at(name);
            press(box, keys);
            EXPECT_EQ(textOf(box), "") << name << " " << keys.name;
        }
    }
    // Other keys still type.
    press(at("txtB"), {"x", Qt::Key_X, Qt::NoModifier});
    EXPECT_EQ(static_cast<QPlainTextEdit&>(at("txtB")).toPlainText(), "x");
}

TEST_F(TabForm, HoldingTabDownMovesTheFocusOnce) {
    navigate(ControlKind::TextBox);
    QWidget& start = at("txtA");
    start.setFocus();
    // A held key repeats press and release; only the last release is the real one.
    auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    EXPECT_EQ(focusName(), "txtA");
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(focusName(), "txtB");
}

TEST_F(TabForm, WithNoElementFocusedTheFailureIsReportedOnceAndTheMoveStartsFromZero) {
    navigate(ControlKind::TextBox);
    form->setFocusPolicy(Qt::StrongFocus);
    form->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.get());
    QTest::keyClick(form.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "txtA");
    ASSERT_EQ(desk.messageTexts().size(), 1u);
    EXPECT_EQ(desk.messageTexts()[0],
              "Object variable or With block variable not set\r\n"
              "in KIV.ctlTest.UserControl_KeyUp at line 110\r\nSource: KIV");

    // Backwards from index 0: the first text box is 3, so there is nothing before it.
    form->setFocus();
    QTest::keyClick(form.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "form");
    EXPECT_EQ(desk.messageTexts().size(), 2u);
}

TEST(TabNavigation, ATabOutsideTheControlIsLeftToQt) {
    plat::RecordingDesktopServices desk;
    QWidget window;
    auto* control = new QWidget(&window);
    auto* inside = element<QLineEdit>(control, "inside", 0);
    auto* outside = new QLineEdit(&window);
    outside->setObjectName("outside");
    control->setGeometry(0, 0, 100, 30);
    inside->setGeometry(0, 0, 100, 30);
    outside->setGeometry(0, 40, 100, 30);
    QWidget::setTabOrder(outside, inside);
    TabNavigation::enable(*control, "KIV.ctlTest", kiv::kAllTabKinds);
    ASSERT_TRUE(activate(window));

    press(*outside, kTab);
    EXPECT_EQ(focusName(), "inside");  // Qt's own chain, outside the control
    press(*inside, kTab);
    EXPECT_EQ(focusName(), "inside");  // the control's, with one target only
    EXPECT_TRUE(desk.messageTexts().empty());
}

}  // namespace
