#pragma once
// Owning handles for SQLite's C objects and a transaction that rolls back unless committed, so
// that no path of the engine has to remember a close, finalize or rollback of its own.
#include <sqlite3.h>

#include <QString>
#include <memory>

namespace plat::db::embedded {

struct DatabaseCloser {
    // close_v2: statements still alive keep the connection until they are finalized.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets a kept statement (releasing its locks) and clears its values once it has run; does
// nothing for a null statement.
class ResetWhenDone {
  public:
    explicit ResetWhenDone(sqlite3_stmt* st) : st_(st) {}
    ResetWhenDone(const ResetWhenDone&) = delete;
    ResetWhenDone& operator=(const ResetWhenDone&) = delete;
    ~ResetWhenDone() {
        if (!st_) return;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }

  private:
    sqlite3_stmt* st_;
};

// Runs statements without results; on failure returns false and, when asked, the message.
bool execSimple(sqlite3* db, const char* sql, QString* error);

// Prepares the first statement of `sql`; null when it fails or the text holds no statement.
StatementHandle prepare(sqlite3* db, const char* sql);

// An immediate (write) transaction: begun on construction, rolled back on destruction unless
// commit() succeeded.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Takes the write lock; false (with the message) when it cannot be had.
    bool begin(QString* error);
    // Ends the transaction for good; false (with the message) when the commit failed, in which
    // case the destructor rolls back.
    bool commit(QString* error);

  private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace plat::db::embedded
