#pragma once
// The kinds of action an alert can carry, and how a rule's action type text names one.
#include <QLatin1String>
#include <QString>

#include "kivdetail/item/ItemModule.h"

namespace kivdetail {

// The action type a text names, by its first letter after the leading blanks, in any case:
// "S" is "SQL", "T" is "TaskCentre", anything else (the empty text too) is "Launch".
inline QString normalisedActionType(const QString& value) {
    const QString first = trimBlanks(value).left(1).toUpper();
    if (first == QLatin1String("S")) return QStringLiteral("SQL");
    if (first == QLatin1String("T")) return QStringLiteral("TaskCentre");
    return QStringLiteral("Launch");
}

}  // namespace kivdetail
