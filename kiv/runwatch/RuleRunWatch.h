#pragma once
// The watch over running rules, the same for the panel and the rule test bench: while one lives,
// the busy cursor shows, pending events run about ten times a second (so every window stays
// drawn) with only Escape and a press on the stop widget getting through, each of which cancels
// the running statement, and every statement is cancelled once it runs longer than the time
// limit the administrator set.
#include <QString>
#include <functional>
#include <memory>

#include "kiv/KIVExport.h"

class QWidget;

namespace plat::db {
class Connection;
}

namespace kiv {

class BusyInputFilter;

class KIV_EXPORT RuleRunWatch {
  public:
    // How the watch reaches the statements it watches.
    struct Statements {
        // Watches the statements from now on (see plat::db::Connection::setWatch); an empty
        // tick and 0 end the watch.
        std::function<void(std::function<void()> tick, int timeLimitSeconds)> watch;
        // Cancels the running statement, if any.
        std::function<void()> cancel;
    };
    // The shared connection's statements (the watch stays when it is opened again).
    static Statements sharedConnection();
    // The statements of `connection`, which must outlive the watch.
    static Statements of(plat::db::Connection& connection);

    // The system parameter that holds the time limit, and its value in seconds: 0 when it is
    // absent, 0, negative or not a number.
    static const QString kTimeLimitParameter;
    static int ruleTimeLimit();

    // Starts watching `statements` with `timeLimitSeconds` (0: none); `stop` is the widget
    // whose press also cancels (may be null).
    RuleRunWatch(Statements statements, int timeLimitSeconds, QWidget* stop);
    // Ends the watch and the busy cursor.
    ~RuleRunWatch();
    RuleRunWatch(const RuleRunWatch&) = delete;
    RuleRunWatch& operator=(const RuleRunWatch&) = delete;

  private:
    Statements statements_;
    std::unique_ptr<BusyInputFilter> filter_;
};

}  // namespace kiv
