// The module as a whole: forgetting every file's thread state at once.
#include "modSubroutines.h"

#include "ModulePrivate.h"

namespace modSubroutines {

void ResetModuleState() {
    detail::resetConnection();
    detail::resetSecrets();
    detail::resetAuthID();
    detail::resetSystemParams();
}

}  // namespace modSubroutines
