#pragma once
// The controls the host window offers beside its docked one, each opened from the "Controls"
// menu or the toolbar in a window of its own, with the host's session values. To offer another
// control, add its entry to `entries()`.
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "ControlHost.h"

class QMenu;
class QToolBar;
class QWidget;

class ControlWindows : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        QString caption;  // menu text, with its & accelerator
        QString classId;
        QString toolTip;
    };
    // The controls offered, in menu order.
    static const std::vector<Entry>& entries();

    // Windows are top-level windows owned by `owner`.
    ControlWindows(ControlHost& host, QWidget& owner);
    // Destroys the controls still open (their end raises events to the host).
    ~ControlWindows() override;
    ControlWindows(const ControlWindows&) = delete;
    ControlWindows& operator=(const ControlWindows&) = delete;

    // One action per entry, added to both.
    void addActions(QMenu& menu, QToolBar& toolBar);

    // Opens the control in a window of its own and calls XtenderInit, or brings its open window
    // to the front. Null (after telling the user) when the control cannot be created.
    QWidget* open(const QString& classId);
    // The open window of that control, or null.
    QWidget* window(const QString& classId) const;
    // Closes every window, destroying its control first.
    void closeAll();

  signals:
    // A line for the host window's status bar.
    void status(const QString& text);

  private:
    struct Open {
        QString classId;
        QPointer<QWidget> window;
        QPointer<plat::ActiveControl> control;
        const QObject* controlObject;  // the control's address, to match its end by
    };
    void showTitle(plat::ActiveControl* control, const QString& title);
    void controlGone(QObject* control);
    void windowClosing(QWidget* window);

    ControlHost& host_;
    QWidget& owner_;
    std::vector<Open> open_;
};
