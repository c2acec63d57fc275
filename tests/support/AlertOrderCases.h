#pragma once
// The order of the alerts and the limit of 101, as a table of cases that passes through the
// panel's rule runner (tests/kiv/rules) and through kiv-serve over HTTP (tests/serve) alike:
// both must show the same alerts in the same order for the same rules.
#include <QString>
#include <QStringList>
#include <vector>

namespace test {

struct AlertOrderCase {
    const char* name;
    QStringList rules;    // criteria in rule order (run for record '7'), embedded engine's SQL
    int count;            // alerts shown
    QStringList first;    // the keywords of the first alerts, in order
    QString last;         // the keyword of the last alert
    bool overflow;        // the limit was reached
};

// A rule returning `n` alerts "K1" ... "Kn" of ranks 1 ... n.
inline QString countingRule(int n) {
    return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                          "where i < %1) select 'K' || i as KEYWORD, 'D' || i as DESCRIPTION, "
                          "i as RANK from n")
        .arg(n);
}

// A rule returning one alert of that keyword and rank.
inline QString rankedRule(const char* keyword, int rank) {
    return QStringLiteral("select '%1' as KEYWORD, 'd' as DESCRIPTION, %2 as RANK")
        .arg(QLatin1String(keyword))
        .arg(rank);
}

inline std::vector<AlertOrderCase> alertOrderCases() {
    const QString written = QStringLiteral(
        "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, KEYWORD, "
        "DESCRIPTION) values (@@spid, 'ID', {id}, 0, 'Written', 'd')");
    return {
        // Rank 0 counts as 32767; equal ranks change places as the exchanges go.
        {"by rank, unranked last",
         {rankedRule("A", 2), rankedRule("B", 0), rankedRule("C", -3), rankedRule("D", 2),
          rankedRule("E", 1)},
         5,
         {"C", "E", "D", "A", "B"},
         "B",
         false},
        // Rows a rule returns come before those the rules write to the output table.
        {"returned rows, then the output table",
         {written, rankedRule("Returned", 0)},
         2,
         {"Returned", "Written"},
         "Written",
         false},
        {"100 alerts", {countingRule(99), rankedRule("After", 0)}, 100, {"K1", "K2"}, "After",
         false},
        {"101 alerts reach the limit",
         {countingRule(100), rankedRule("After", 0)},
         101,
         {"K1", "K2"},
         "After",
         true},
        {"later rows are dropped", {countingRule(150), rankedRule("After", 0)}, 101, {"K1"},
         "K101", true},
    };
}

}  // namespace test
