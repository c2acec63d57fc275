#pragma once
// The placeholders of rule criteria, declared once for the rule runner and its checks.
#include <QString>
#include <QStringView>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT RulePlaceholders {
  public:
    // A rule's criteria with its placeholders filled (see plat::LiteralFilling): the record ID
    // and the user, already written as string literals, and the desktop's URL. Names match
    // without regard to letter case.
    static QString fill(QStringView criteria, const QString& qId, const QString& qUser);
};

}  // namespace kiv
