#pragma once
// The container object of a control the host places directly. The host offers no members of its
// own to its controls, so every call by name through it fails as late binding does (438).
#include "platform/Dispatchable.h"

class ControlSite : public plat::Dispatchable {
  public:
    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind kind) override;
};
