#pragma once
// What the data module's files share and nothing outside the module uses: the qualified names
// of its procedures and the resets of each file's thread state.
#include <QString>

// The module's procedures by their qualified names, made at compile time: FetchRS runs once per
// rule, and a name built at each call would cost an allocation there.
#define MODULE_PROCEDURE(name) QStringLiteral("KIV.modSubroutines." name)

namespace modSubroutines::detail {

// Each file forgets the thread state it keeps (see ResetModuleState).
void resetConnection();
void resetSecrets();
void resetAuthID();
void resetSystemParams();

}  // namespace modSubroutines::detail
