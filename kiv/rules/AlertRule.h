#pragma once
// One enabled alert rule as the panel reads it from the rule table.
#include <QString>
#include <cstdint>

namespace kiv {

struct AlertRule {
    std::int32_t lSeqn = 0;
    QString sCriteria;
    QString sDescription;  // read, not used by the panel
    QString sAlertType;    // "SQL" and "SQLSilent" run; anything else is skipped
};

}  // namespace kiv
