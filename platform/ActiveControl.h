#pragma once
// Base of every control of the system: a widget whose public members are reachable by name,
// placed in a container that it can call back by name.
#include <QWidget>

#include "Dispatchable.h"
#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT ActiveControl : public QWidget, public Dispatchable {
    Q_OBJECT
  public:
    explicit ActiveControl(QWidget* parent = nullptr);
    ~ActiveControl() override;

    // The object that contains this control (the panel for an item, the host's site for a
    // top-level control); calls by name go to it. Not owned; may be null.
    Dispatchable* container() const { return container_; }
    void setContainer(Dispatchable* container) { container_ = container; }

    // The container object or 91 "Object variable or With block variable not set".
    Dispatchable& requireContainer() const;

  private:
    Dispatchable* container_ = nullptr;
};

}  // namespace plat
