#pragma once
// The rule test bench's work: runs a rule, saved or not, for one record through the panel's rule
// runner inside a transaction that is always rolled back, and keeps everything the run found
// (rows, why rows were dropped, the alerts in rank order, time, errors). Nothing is shown and
// nothing is automated here: every failure ends up in the result.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/AlertRule.h"
#include "kiv/rules/AlertRun.h"
#include "kivdetail/item/AlertOutput.h"

namespace plat::db {
class Connection;
}

namespace kiv {

// A rule as the editor's form holds it.
struct RuleDraft {
    std::int32_t lSeqn = 0;
    QString sCriteria;
    QString sAlertType;
    bool enabled = true;
    QString ruleGroup;
};

struct RuleTestResult {
    std::vector<RowTrace> rows;                  // every row read, in the order read
    std::vector<kivdetail::AlertOutput> alerts;  // the accepted ones, in rank order
    QString pageText;                            // the panel's position text for them
    double elapsedMs = 0;                        // the run of the rule
    bool cancelled = false;                      // its statement was cancelled (also in errors)
    QStringList errors;
    QStringList warnings;
    // What the run did with each placeholder of the criteria: bound as a parameter or filled
    // in as text, and why ("Line 1: {id} bound as a parameter").
    QStringList placeholders;
};

struct RuleTiming {
    AlertRule rule;
    double elapsedMs = 0;
    int rows = 0;  // rows the rule returned or wrote
    bool cancelled = false;
    QStringList errors;
};

class KIV_EXPORT RuleBench {
  public:
    // `connection` must be open and outlive the bench.
    explicit RuleBench(plat::db::Connection& connection);
    RuleBench(const RuleBench&) = delete;
    RuleBench& operator=(const RuleBench&) = delete;

    // Why the panel would never run the rule; empty when it would.
    static QStringList neverRunReasons(const RuleDraft& rule);

    // Runs the rule's criteria (whatever its type) for record `id` and user `authId`. A
    // statement cancelled meanwhile (through the connection's watch) ends the run; it is rolled
    // back like any other.
    RuleTestResult test(const RuleDraft& rule, const QString& id, const QString& authId);
    // Runs every rule the panel would run for the record, each in a transaction of its own;
    // slowest first by the measured time. A cancelled rule ends alone: the next one runs.
    // Failures to read the rules go to `errors`.
    std::vector<RuleTiming> testAll(const QString& id, const QString& authId, QStringList& errors);

    // What the bench says of a rule whose statement was cancelled.
    static const QString kCancelledText;
    // A duration as the bench shows it: milliseconds with two decimals, or whole microseconds
    // below one millisecond ("12.35 ms", "412 µs").
    static QString durationText(double ms);
    // How the bench names the rule a row came from: "rule 12", or for a rule not saved yet
    // (SEQN 0) "the rule in the form".
    static QString ruleName(std::int32_t seqn);

    // For an engine message naming a line or a character position of `sql`, the line of the
    // criteria it points to ("Line 2 of the criteria: selec * from"); else empty.
    static QString pointedLine(const QString& message, const QString& sql);

  private:
    // Whether runs bind the record's values: the connection takes parameters and the system
    // parameter that switches binding off does not say "0".
    bool binding();

    plat::db::Connection& connection_;
};

}  // namespace kiv
