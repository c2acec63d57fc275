#pragma once
// Tab and Shift+Tab inside a control of KIV. With key preview on, the control sees every key
// before its constituent controls do: the Tab character never reaches them (a multi-line text
// box receives no tab), and releasing Tab moves the focus to the next or previous eligible
// constituent control by tab index. Qt's own Tab focus chain plays no part inside the control.
//
// A constituent control is a widget below the control that carries the "TabIndex" property (an
// int, unique within the control), inside containers as well, but not inside a nested control of
// the system's own. It is eligible when it is visible and enabled and of a kind the control
// accepts.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "kiv/KIVExport.h"
#include "kiv/keyboard/ControlKind.h"

class QWidget;

namespace kiv {

class KIV_EXPORT TabNavigation : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kTabIndexProperty = "TabIndex";

    // Switches key preview on for `control`, which accepts focus targets of the `accepted` kinds
    // only; errors are reported under `controlName` ("KIV.ctlKIV") and the handler's name. The
    // navigation belongs to the control and ends with it; a second call returns the first one.
    // The control's property "KeyPreview" becomes true.
    static TabNavigation* enable(QWidget& control, const QString& controlName,
                                 ControlKinds accepted);
    // The navigation of `control`; null while its key preview is off.
    static TabNavigation* of(const QWidget& control);

    // Makes `widget` a constituent control with tab index `index`.
    static void setTabIndex(QWidget& widget, int index);
    // The tab index of a constituent control; nothing for any other widget.
    static std::optional<int> tabIndex(const QWidget& widget);

    ControlKinds acceptedKinds() const { return accepted_; }

    ~TabNavigation() override;
    TabNavigation(const TabNavigation&) = delete;
    TabNavigation& operator=(const TabNavigation&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TabNavigation(QWidget& control, QString controlName, ControlKinds accepted);

    // Whether this navigation previews keys sent to `receiver`: it lies in the control's window
    // part and no other navigating control is nearer to it.
    bool previews(QObject* receiver) const;
    // Key release: Tab (key code 9) moves the focus; `shift` is 1 for Shift, 2 Ctrl, 4 Alt.
    void UserControl_KeyUp(int keyCode, int shift);

    QPointer<QWidget> control_;
    QString controlName_;
    ControlKinds accepted_;
};

}  // namespace kiv
