/*
 * A hash map finds the statement by its text, while a list of the same texts holds the order of
 * use; every change touches both, so they always hold the same texts.
 */
#include "OdbcPreparedStatements.h"

#include <utility>

namespace plat::db {

SQLHSTMT OdbcPreparedStatements::find(const QString& sql) {
    const auto it = byText_.find(sql);
    if (it == byText_.end()) return SQL_NULL_HSTMT;
    // Moving the node within its own list keeps the iterator stored in the map valid.
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return it->second.stmt.get();
}

SQLHSTMT OdbcPreparedStatements::keep(const QString& sql, StatementHandle stmt) {
    if (byText_.size() >= limit_) {
        // The map entry goes first, because its key is read from the list's last node.
        byText_.erase(uses_.back());
        uses_.pop_back();
    }
    uses_.push_front(sql);
    const SQLHSTMT kept = stmt.get();
    byText_.emplace(sql, Kept{std::move(stmt), uses_.begin()});
    return kept;
}

void OdbcPreparedStatements::clear() {
    byText_.clear();
    uses_.clear();
}

}  // namespace plat::db
