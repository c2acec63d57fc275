#pragma once
// How a run of the rules reaches the database: the panel's way over the shared connection, the
// bench's inside its transaction, a test's fake.
#include <QString>
#include <vector>

#include "kiv/KIVExport.h"
#include "platform/db/RowSet.h"

namespace kiv {

class KIV_EXPORT RuleDatabase {
  public:
    virtual ~RuleDatabase();
    // Runs a statement that returns nothing; a failure is reported by the implementation.
    virtual void execute(const QString& sql) = 0;
    // Opens a row set on its first row; after a failure, which the implementation reports, the
    // row set is not open.
    virtual plat::db::RowSet fetch(const QString& sql) = 0;
    // As execute, telling whether the statement ran (by default: always).
    virtual bool tryExecute(const QString& sql);
    // As fetch, for a rule's statement: one that was cancelled (by the user or by the time
    // limit) comes back not open and unreported, with `cancelled` set (by default: never).
    virtual plat::db::RowSet fetchRule(const QString& sql, bool& cancelled);
    // Whether a run should bind the record's values (fetchBoundRule) instead of writing them
    // into the rules' texts (by default: no).
    virtual bool bindsRecordValues();
    // As fetchRule, for a statement whose "?" markers stand for `values` in the order of the
    // text (see RulePlaceholders::bind). By default the database cannot bind: it fails.
    virtual plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                            bool& cancelled);
};

// The panel's way: the query helpers on the shared connection, which report in message boxes.
class KIV_EXPORT SharedConnectionQueries : public RuleDatabase {
  public:
    void execute(const QString& sql) override;
    plat::db::RowSet fetch(const QString& sql) override;
    bool tryExecute(const QString& sql) override;
    plat::db::RowSet fetchRule(const QString& sql, bool& cancelled) override;
    // When the shared connection takes parameters and the system parameter
    // "PEVO.KIV.BindRecordValues" is not "0".
    bool bindsRecordValues() override;
    plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                    bool& cancelled) override;
};

}  // namespace kiv
