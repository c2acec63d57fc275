#pragma once
// "TestLib.ctlProbe": a small control of the tests' own that exercises everything the host
// offers: host values, title, notices, closing, message boxes, menus, clipboard, beep, shell
// open, a nested control and public members by name.
#include <QLabel>
#include <QLineEdit>

#include "platform/XtenderControl.h"

class ProbeControl : public plat::XtenderControl {
    Q_OBJECT
  public:
    explicit ProbeControl(QWidget* parent = nullptr);
    ~ProbeControl() override;

    void XtenderInit() override;
    void NotifyListener(const QString& noticeName, const QString& arg1, const QString& arg2,
                        const QString& arg3, const QString& arg4) override;

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

    QLabel* caption = nullptr;
    QString answer;
    long lastShell = 0;
    bool passwordGiven = false;

    void ask();
    void ping(const QString& from) { raiseSetWindowTitle(QStringLiteral("pinged by ") + from); }
    void quit() { raiseCloseSelf(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
