#pragma once
// The statements the ODBC engine keeps prepared for texts run with parameters, by text, the
// most recently used first and a fixed number at most. Internal to the ODBC engine.
#include <QHash>
#include <QString>
#include <cstddef>
#include <list>
#include <unordered_map>

#include "OdbcHandles.h"

namespace plat::db {

class OdbcPreparedStatements {
  public:
    // Keeps `limit` statements at most (at least one).
    explicit OdbcPreparedStatements(size_t limit) : limit_(limit < 1 ? 1 : limit) {}
    OdbcPreparedStatements(const OdbcPreparedStatements&) = delete;
    OdbcPreparedStatements& operator=(const OdbcPreparedStatements&) = delete;

    // The statement kept for `sql`, which becomes the most recently used; null when none is.
    SQLHSTMT find(const QString& sql);
    // Keeps `stmt` (prepared for `sql`, which has none kept) as the most recently used, freeing
    // the least recently used one when the limit is reached; returns it.
    SQLHSTMT keep(const QString& sql, StatementHandle stmt);
    // Frees every kept statement (before their connection goes).
    void clear();
    size_t size() const { return byText_.size(); }

  private:
    struct Kept {
        StatementHandle stmt;
        std::list<QString>::iterator use;
    };
    size_t limit_;
    std::unordered_map<QString, Kept> byText_;
    std::list<QString> uses_;  // most recently used first
};

}  // namespace plat::db
