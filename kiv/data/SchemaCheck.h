#pragma once
// The words of the box that tells the administrator the database lacks the product's objects
// (the check itself is ValidateSQLPrerequisites).
#include <QString>

namespace modSubroutines::detail {

QString missingObjectsText();

}  // namespace modSubroutines::detail
