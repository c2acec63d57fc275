#pragma once
// The library's name, as the host loads it and as the caption of its message boxes.
#include <QString>

namespace kiv {

inline const QString kLibrary = QStringLiteral("KIV");

}  // namespace kiv
