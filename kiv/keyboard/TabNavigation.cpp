#include "TabNavigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <vector>

#include "platform/ActiveControl.h"
#include "platform/Procedure.h"
#include "platform/RuntimeError.h"

namespace kiv {

namespace {

constexpr int kKeyTab = 9;
// Shift states as the key handlers receive them.
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

bool isTabKey(const QKeyEvent& e) {
    return e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab;
}

// Shift+Tab arrives from a keyboard as Backtab, which stands for the Shift key as well.
int shiftState(const QKeyEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers();
    int state = 0;
    if ((m & Qt::ShiftModifier) || e.key() == Qt::Key_Backtab) state |= kShiftMask;
    if (m & Qt::ControlModifier) state |= kCtrlMask;
    if (m & Qt::AltModifier) state |= kAltMask;
    return state;
}

struct Constituent {
    QWidget* widget;
    int tabIndex;
};

// The eligible constituent controls below `parent`, containers searched as well; a nested
// control of the system's own counts as one constituent and keeps its parts to itself.
void collectEligible(QWidget& control, QWidget& parent, ControlKinds accepted,
                     std::vector<Constituent>& out) {
    for (QObject* child : parent.children()) {
        if (!child->isWidgetType()) continue;
        auto& w = static_cast<QWidget&>(*child);
        if (w.isWindow()) continue;
        const ControlKind kind = kindOf(w);
        if (const auto index = TabNavigation::tabIndex(w); index && kind != ControlKind::Other &&
                                                           accepted.testFlag(kind) &&
                                                           w.isVisibleTo(&control) && w.isEnabled())
            out.push_back({&w, *index});
        if (!qobject_cast<plat::ActiveControl*>(&w)) collectEligible(control, w, accepted, out);
    }
}

// Forwards: the next by tab index, else the first. Backwards: from the first the last, else the
// previous, else none.
QWidget* chooseTarget(const std::vector<Constituent>& eligible, int current, bool backwards) {
    const Constituent* first = nullptr;
    const Constituent* last = nullptr;
    const Constituent* next = nullptr;
    const Constituent* previous = nullptr;
    for (const Constituent& c : eligible) {
        if (!first || c.tabIndex < first->tabIndex) first = &c;
        if (!last || c.tabIndex > last->tabIndex) last = &c;
        if (c.tabIndex > current && (!next || c.tabIndex < next->tabIndex)) next = &c;
        if (c.tabIndex < current && (!previous || c.tabIndex > previous->tabIndex)) previous = &c;
    }
    if (backwards) {
        if (first && current == first->tabIndex) return last->widget;
        return previous ? previous->widget : nullptr;
    }
    if (next) return next->widget;
    return first ? first->widget : nullptr;
}

// The caret after the end of the text, nothing selected.
void placeCaretAtEnd(QWidget& textBox) {
    if (auto* line = qobject_cast<QLineEdit*>(&textBox)) {
        line->end(false);
    } else if (auto* text = qobject_cast<QTextEdit*>(&textBox)) {
        text->moveCursor(QTextCursor::End);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&textBox)) {
        plain->moveCursor(QTextCursor::End);
    }
}

}  // namespace

TabNavigation::TabNavigation(QWidget& control, QString controlName, ControlKinds accepted)
    : QObject(&control),
      control_(&control),
      controlName_(std::move(controlName)),
      accepted_(accepted) {}

TabNavigation::~TabNavigation() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

TabNavigation* TabNavigation::enable(QWidget& control, const QString& controlName,
                                     ControlKinds accepted) {
    if (TabNavigation* existing = of(control)) return existing;
    auto* navigation = new TabNavigation(control, controlName, accepted);
    control.setProperty("KeyPreview", true);
    // Keys go to the focused widget first; only an application-wide filter sees them before it,
    // whichever constituent control has the focus and whenever it was created.
    QCoreApplication::instance()->installEventFilter(navigation);
    return navigation;
}

TabNavigation* TabNavigation::of(const QWidget& control) {
    return control.findChild<TabNavigation*>(QString(), Qt::FindDirectChildrenOnly);
}

void TabNavigation::setTabIndex(QWidget& widget, int index) {
    widget.setProperty(kTabIndexProperty, index);
}

std::optional<int> TabNavigation::tabIndex(const QWidget& widget) {
    const QVariant value = widget.property(kTabIndexProperty);
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    return index;
}

bool TabNavigation::previews(QObject* receiver) const {
    if (!control_ || !receiver->isWidgetType()) return false;
    for (auto* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget()) {
        if (w == control_) return true;
        if (w->isWindow() || of(*w)) return false;
    }
    return false;
}

bool TabNavigation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isTabKey(*key) || !previews(watched)) return false;
    // The press carries the Tab character: swallowing it keeps the character out of every
    // constituent control and Qt's own focus chain from moving the focus.
    if (type == QEvent::KeyPress) return true;
    // Held down, Tab repeats its press and release; only the real release moves the focus.
    if (!key->isAutoRepeat()) UserControl_KeyUp(kKeyTab, shiftState(*key));
    return true;
}

void TabNavigation::UserControl_KeyUp(int keyCode, int shift) {
    plat::Procedure proc(controlName_ + QStringLiteral(".UserControl_KeyUp"));
    bool isTab = false;
    proc(100, [&] { isTab = keyCode == kKeyTab && control_; });
    if (!isTab) return;

    // The constituent control holding the focus, or the one around the inner part holding it.
    int current = 0;
    proc(110, [&] {
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w = focus; w && w != control_ && control_->isAncestorOf(w);
             w = w->parentWidget())
            if (const auto index = tabIndex(*w)) {
                current = *index;
                return;
            }
        throw plat::RuntimeError::objectNotSet();
    });
    bool backwards = false;
    proc(120, [&] { backwards = shift == kShiftMask; });
    std::vector<Constituent> eligible;
    proc(130, [&] { collectEligible(*control_, *control_, accepted_, eligible); });
    QWidget* target = nullptr;
    proc(140, [&] { target = chooseTarget(eligible, current, backwards); });
    if (!target) return;
    proc(150, [&] {
        if (kindOf(*target) == ControlKind::TextBox) placeCaretAtEnd(*target);
    });
    // Not Qt's Tab focus reason: a line edit would select its whole text on it.
    proc(160, [&] {
        control_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        target->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace kiv
