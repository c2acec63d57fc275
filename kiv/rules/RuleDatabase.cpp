/*
 * Lets a run of the rules use a database that offers only plain statements and row sets: the base
 * class builds the checked, cancellable and bound calls on execute and fetch, or refuses them. The
 * shared-connection version overrides these fallbacks and hands the work to the query helpers. A
 * caller asks bindsRecordValues first, since fetchBoundRule throws in the base class.
 */
#include "RuleDatabase.h"

#include "kiv/data/modSubroutines.h"
#include "kiv/rules/AlertRun.h"
#include "platform/RuntimeError.h"

namespace kiv {

RuleDatabase::~RuleDatabase() = default;

bool RuleDatabase::bindsRecordValues() {
    return false;
}

plat::db::RowSet RuleDatabase::fetchBoundRule(const QString&, const std::vector<QString>&,
                                              bool& cancelled) {
    cancelled = false;
    throw plat::RuntimeError(3251, QStringLiteral("The database does not take parameters."));
}

// A failure that execute only reports still gives true here, so an implementation that can tell
// the difference has to override this.
bool RuleDatabase::tryExecute(const QString& sql) {
    execute(sql);
    return true;
}

plat::db::RowSet RuleDatabase::fetchRule(const QString& sql, bool& cancelled) {
    cancelled = false;
    return fetch(sql);
}

void SharedConnectionQueries::execute(const QString& sql) {
    modSubroutines::Exec_SQL_No_Return(sql);
}

plat::db::RowSet SharedConnectionQueries::fetch(const QString& sql) {
    return modSubroutines::FetchRS(sql);
}

bool SharedConnectionQueries::tryExecute(const QString& sql) {
    return modSubroutines::Exec_SQL_No_Return(sql);
}

plat::db::RowSet SharedConnectionQueries::fetchRule(const QString& sql, bool& cancelled) {
    return modSubroutines::FetchRS(sql, &cancelled);
}

}  // namespace kiv

namespace kiv {

bool SharedConnectionQueries::bindsRecordValues() {
    const plat::db::Connection* cn = modSubroutines::SharedConnectionIfOpen();
    // The checks run left to right: without an open connection, or with one that takes no
    // parameters, the system parameter is not read at all.
    return cn && cn->takesParameters() &&
           AlertRun::bindingSwitchedOn(
               modSubroutines::SysParamsValue(AlertRun::kBindRecordValuesParameter, QString()));
}

plat::db::RowSet SharedConnectionQueries::fetchBoundRule(const QString& sql,
                                                         const std::vector<QString>& values,
                                                         bool& cancelled) {
    return modSubroutines::FetchRS(sql, values, &cancelled);
}

}  // namespace kiv
