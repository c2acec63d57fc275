#pragma once
// Runs one batch on a session: splits it into units, runs the T-SQL ones itself (if, blocks,
// exec, procedures, print, session options) and hands plain statements, rewritten, to SQLite.
// The result is the first result that has columns, or, when collecting, every statement's outcome.
#include <optional>
#include <string>
#include <vector>

#include "../DriverMessage.h"
#include "../RowSet.h"
#include "BatchSyntax.h"
#include "Session.h"

namespace plat::db::embedded {

class BatchRunner {
  public:
    BatchRunner(Session& session, std::vector<DriverMessage>& messages)
        : session_(session), messages_(messages) {}
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs the batch; a failing statement raises a StatementFailure after the statements
    // before it have run.
    void run(std::string text);
    // The first result with columns, or a row set that is not open.
    RowSet takeResult();
    // From now on every statement's outcome goes to `results` instead (executeAll).
    void collectInto(std::vector<StatementResult>* results) { all_ = results; }

  private:
    [[noreturn]] void failSqlite();

    void runUnits(const Source& s, size_t i, size_t e, const Scope& scope);
    void runUnit(const Source& s, size_t i, size_t e, const Scope& scope);
    void print(const Source& s, size_t i, const Scope& scope);
    bool evaluate(const Source& s, size_t i, size_t e, const Scope& scope);
    void runSql(const std::string& sql, const Scope& scope);
    // The first statement of `sql`, prepared or kept from before, with `scope` bound.
    StatementLease prepareOne(const std::string& sql, const Scope& scope);
    StatementLease acquire(const char* p, const char* end, const char** tail);
    void bind(sqlite3_stmt* st, const Scope& scope);

    void storeProcedure(const Source& s, size_t i, size_t e);
    void dropStoredProcedure(const Source& s, size_t i, size_t e);
    void callProcedure(const std::string& name, const Scope& args);

    Session& session_;
    std::vector<DriverMessage>& messages_;
    std::optional<RowSet> result_;
    std::vector<StatementResult>* all_ = nullptr;
    int internal_ = 0;  // > 0 while the engine runs statements of its own
    int nesting_ = 0;
};

}  // namespace plat::db::embedded
