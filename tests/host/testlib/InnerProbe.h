#pragma once
// A control nested inside ProbeControl, as an alert item sits inside the panel: it calls its
// container back by name when its label is clicked.
#include <QLabel>

#include "platform/ActiveControl.h"

class InnerProbe : public plat::ActiveControl {
    Q_OBJECT
  public:
    explicit InnerProbe(QWidget* parent = nullptr);

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
    QStringList propertyNames() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* keyword_;
};
