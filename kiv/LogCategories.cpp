/*
 * Defines both logging categories, with warnings as the lowest level enabled by default.
 */
#include "LogCategories.h"

Q_LOGGING_CATEGORY(lcConnection, "kiv.connection", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRules, "kiv.rules", QtWarningMsg)
