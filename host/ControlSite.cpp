/*
 * Throws notSupported whatever the name, arguments or call kind.
 */
#include "ControlSite.h"

plat::Value ControlSite::invoke(const QString&, std::vector<plat::Value>&, plat::CallKind) {
    throw plat::RuntimeError::notSupported();
}
