/*
 * Gives the optional notifications empty bodies and declines rows, so a receiver must implement
 * only failed and tooManyAlerts.
 */
#include "RunReports.h"

namespace kiv {

RunReports::~RunReports() = default;
void RunReports::slotCleared(int) {}
bool RunReports::wantsRows() const {
    return false;
}
void RunReports::rowRead(const RowTrace&) {}
void RunReports::runStarted() {}
void RunReports::runFinished() {}
void RunReports::ruleStarted(const AlertRule*) {}
void RunReports::ruleCancelled(const AlertRule&) {}

}  // namespace kiv
