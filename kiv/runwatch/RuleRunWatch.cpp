/*
 * Ties the statement watch, the input filter and the busy cursor to one object's lifetime.
 * Statements hides which connection is watched behind two functions: the filter gets cancel, and
 * watch gets a tick that runs pending events.
 */
#include "RuleRunWatch.h"

#include <algorithm>

#include "kiv/data/modSubroutines.h"
#include "kiv/runwatch/BusyInputFilter.h"
#include "platform/DesktopServices.h"
#include "platform/db/Connection.h"

namespace kiv {

const QString RuleRunWatch::kTimeLimitParameter = QStringLiteral("PEVO.KIV.RuleTimeLimit");

RuleRunWatch::Statements RuleRunWatch::sharedConnection() {
    return {[](std::function<void()> tick, int limit) {
                modSubroutines::WatchStatements(std::move(tick), limit);
            },
            [] { modSubroutines::CancelStatement(); }};
}

RuleRunWatch::Statements RuleRunWatch::of(plat::db::Connection& connection) {
    return {[&connection](std::function<void()> tick, int limit) {
                connection.setWatch(std::move(tick), limit);
            },
            [&connection] { connection.cancel(); }};
}

int RuleRunWatch::ruleTimeLimit() {
    bool ok = false;
    const int limit =
        modSubroutines::SysParamsValue(kTimeLimitParameter, QString()).trimmed().toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}

// statements_ is declared before filter_, so it is already filled when the filter copies its
// cancel; the parameter has been moved from by then.
RuleRunWatch::RuleRunWatch(Statements statements, int timeLimitSeconds, QWidget* stop)
    : statements_(std::move(statements)),
      filter_(std::make_unique<BusyInputFilter>(stop, statements_.cancel)) {
    plat::DesktopServices::current().setBusyCursor(true);
    statements_.watch([] { plat::DesktopServices::current().processEvents(); },
                      std::max(timeLimitSeconds, 0));
}

RuleRunWatch::~RuleRunWatch() {
    // The watch ends first, so no tick runs events after the filter is gone.
    statements_.watch({}, 0);
    filter_.reset();
    plat::DesktopServices::current().setBusyCursor(false);
}

}  // namespace kiv
