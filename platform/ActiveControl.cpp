/*
 * Gives a control checked access to its container, throwing a RuntimeError when none is set.
 */
#include "ActiveControl.h"

namespace plat {

ActiveControl::ActiveControl(QWidget* parent) : QWidget(parent) {}

ActiveControl::~ActiveControl() = default;

Dispatchable& ActiveControl::requireContainer() const {
    if (!container_) throw RuntimeError::objectNotSet();
    return *container_;
}

}  // namespace plat
