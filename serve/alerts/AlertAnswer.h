#pragma once
// What a run of a rule group's rules for one record gives a web caller: the alerts in the
// panel's order (every field, the action texts too: what leaves the server is decided when
// the answer is written), whether the limit dropped some, and the rules that failed.
#include <QString>
#include <optional>
#include <vector>

#include "kivdetail/item/AlertOutput.h"

namespace serve {

struct RuleFailure {
    std::optional<int> rule;  // the rule's SEQN; none for the rule list and the output table
    QString message;          // the engine's or the runner's words, without the password
    int count = 1;            // how often it happened in this run
};

struct AlertAnswer {
    QString record;
    QString group;
    std::vector<kivdetail::AlertOutput> alerts;  // ordered, at most 101
    bool overflow = false;                       // the limit was reached
    std::vector<RuleFailure> failures;
};

}  // namespace serve
