#pragma once
// Runs one batch on a session: takes its compiled form from the session's cache, runs the
// T-SQL units itself (if, blocks, exec, procedures, print, session options) and plain
// statements through SQLite. The result is the first result that has columns, or, when
// collecting, every statement's outcome.
#include <optional>
#include <string_view>
#include <vector>

#include "../DriverMessage.h"
#include "../ResultSink.h"
#include "../RowSet.h"
#include "CompiledBatch.h"
#include "Session.h"
#include "StoredProcedures.h"
#include "VariableScope.h"

namespace plat::db::embedded {

class BatchRunner {
  public:
    BatchRunner(Session& session, std::vector<DriverMessage>& messages)
        : session_(session), messages_(messages), procedures_(session) {}
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs the batch; a failing statement raises a StatementFailure after the statements
    // before it have run.
    void run(const QString& text);
    // The first result with columns, or a row set that is not open.
    RowSet takeResult();
    // From now on every statement's outcome goes to `results` instead (executeAll).
    void collectInto(std::vector<StatementResult>* results) { all_ = results; }
    // From now on every statement's outcome goes to `sink` as it arrives, and nothing is kept.
    void streamInto(ResultSink* sink) { sink_ = sink; }
    // Where the batch's unit that ran last (the failing one after a failure) begins in its text
    // with the markers numbered (Unit::begin); a procedure's units count as the call's.
    size_t unitBegin() const { return unitBegin_; }
    // The values of the batch's "?" markers, in the order of the text (see
    // numberMarkers); must outlive the run.
    void bindValues(const std::vector<QString>* values) { values_ = values; }

  private:
    void runUnits(CompiledBatch& batch, std::vector<Unit>& units, Scope& scope);
    void runUnit(CompiledBatch& batch, Unit& unit, Scope& scope);
    // Runs every statement of `text`; with `owner` kept by the cache, the statements are kept
    // in `text` for the next run.
    void runSql(CompiledBatch* owner, StatementText& text, const Scope& scope);
    // `owner` (null unless kept by the cache) holds `kept`, whose values are shared with
    // the next run's.
    void runStatement(sqlite3_stmt* st, KeptStatement* kept, const Scope& scope,
                      CompiledBatch* owner);
    bool evaluate(CompiledBatch& batch, StatementText& condition, const Scope& scope);
    // The statement of a unit that runs one statement itself (a condition, an assignment):
    // the kept one, or one prepared now into `fresh` (kept when the batch is).
    sqlite3_stmt* prepareSingle(CompiledBatch& batch, StatementText& text, StatementHandle& fresh);
    // Declares and assigns the variables of an Assign unit (Variables.h).
    void assign(CompiledBatch& batch, Unit& unit, Scope& scope);
    // Binds the parameters of `st` (of `kept`, when kept, found at its first run).
    void bind(sqlite3_stmt* st, KeptStatement* kept, const Scope& scope);
    void bind(sqlite3_stmt* st, const std::vector<BoundParameter>& parameters, const Scope& scope);
    // The UTF-8 of the value of marker `n` (from 1), valid until the batch ends; fails when
    // there is none.
    const QByteArray& boundValue(size_t n);
    void print(const Unit& unit, const Scope& scope);

    // Runs procedure `name` (or the server-information call) with `args`.
    void callProcedure(const std::string& name, const Scope& args);

    Session& session_;
    std::vector<DriverMessage>& messages_;
    StoredProcedures procedures_;
    std::optional<RowSet> result_;
    std::vector<StatementResult>* all_ = nullptr;
    ResultSink* sink_ = nullptr;
    const std::vector<QString>* values_ = nullptr;
    int nesting_ = 0;
    size_t unitBegin_ = 0;
    DeclaredVariables variables_;
};

}  // namespace plat::db::embedded
