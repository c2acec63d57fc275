#include "RuleDatabase.h"

#include "kiv/data/modSubroutines.h"

namespace kiv {

RuleDatabase::~RuleDatabase() = default;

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
