#pragma once
// Names shared by the item's files: the library and the qualified names of its
// procedures as error reports show them.
#include <QString>

#include "platform/BlankTrim.h"

namespace kivdetail {

inline const QString kLibrary = QStringLiteral("KIVDetail");

// "KIVDetail.ctlAlertDetail." followed by the procedure.
inline QString procName(const char* procedure) {
    return QStringLiteral("KIVDetail.ctlAlertDetail.") + QLatin1String(procedure);
}

// The item's texts are trimmed by the product's one rule: blanks only.
using plat::trimBlanks;

}  // namespace kivdetail
