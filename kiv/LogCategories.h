#pragma once
// The logging categories of the KIV library, one per concern, all off below warnings unless
// switched on, e.g. QT_LOGGING_RULES="kiv.*=true" or "kiv.rules.debug=true". No message logged
// under them carries a password.
#include <QLoggingCategory>

#include "kiv/KIVExport.h"

// The shared connection: opened, lost, opened again, released.
KIV_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcConnection)
// The rule runs: each rule's time and row count, cancellations, the sweep of the output table.
KIV_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcRules)
