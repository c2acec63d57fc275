/*
 * Runs a T-SQL batch on the session's SQLite connection by walking the units of its compiled form:
 * SQL, conditions, blocks, assignments and procedure calls. SQL is prepared, bound and stepped
 * here, and the prepared statements of a kept batch stay in it for its next run. Rows go to the
 * sink if there is one, else to the list of all results, else only the first result is held for
 * takeResult. Procedure bodies run through the same unit code with a scope of their own. The
 * session carries @@rowcount, @@identity, the converted marker values and the watch on commits
 * from one statement to the next.
 */
#include "BatchRunner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Rewriter.h"
#include "ServerInfo.h"
#include "SqliteHandles.h"
#include "StatementCells.h"
#include "Transactions.h"
#include "TsqlValue.h"
#include "VariableScope.h"
#include "Variables.h"

namespace plat::db::embedded {
namespace {

// The error text in callProcedure spells this number out, so the two must change together.
constexpr int kMaxNesting = 32;

// Counts a kept batch's new statements against the cache's bound once it has run, also when
// it failed.
class CountWhenDone {
  public:
    CountWhenDone(StatementCache& cache, CompiledBatch& batch) : cache_(cache), batch_(batch) {}
    CountWhenDone(const CountWhenDone&) = delete;
    CountWhenDone& operator=(const CountWhenDone&) = delete;
    ~CountWhenDone() { cache_.ran(batch_); }

  private:
    StatementCache& cache_;
    CompiledBatch& batch_;
};

// Whether a statement is one whose count of changed rows SQLite reports (an insert, update or
// delete, also behind a common table expression); other writes leave the count alone.
bool changesRows(sqlite3_stmt* st) {
    const char* sql = sqlite3_sql(st);
    const std::string_view text = sql ? sql : "";
    // Tokenizing drops leading comments, so an insert behind one is still recognised, unlike in
    // firstWordChangesRows.
    const std::vector<TsqlToken> toks = TsqlTokenizer::tokenize(text);
    if (toks.empty()) return false;
    switch (toks.front().keyword) {
        case TsqlKeyword::Insert:
        case TsqlKeyword::Update:
        case TsqlKeyword::Delete:
        case TsqlKeyword::Replace:
        // A WITH may also lead a plain select. Callers therefore ask only about statements SQLite
        // reports as writing.
        case TsqlKeyword::With:
            return true;
        default:
            return false;
    }
}

// Whether the statement's first word makes it an insert, update or delete (also behind a
// common table expression), cheaply: text before the word (a comment) counts as another kind.
bool firstWordChangesRows(sqlite3_stmt* st) {
    const char* text = sqlite3_sql(st);
    if (!text) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    size_t length = 0;
    while (std::isalpha(static_cast<unsigned char>(text[length]))) ++length;
    const std::string_view word(text, length);
    // The kinds must be lower case, as only the statement's letters are lowered. Taking a row
    // change for another kind merely makes runStatement note an uncounted write.
    for (const std::string_view kind : {"insert", "update", "delete", "replace", "with"})
        if (word.size() == kind.size() &&
            std::equal(word.begin(), word.end(), kind.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return true;
    return false;
}

}  // namespace

void BatchRunner::run(const QString& text) {
    session_.commits.takeRefused();  // a refusal outside a batch's statements is not its
    const std::shared_ptr<CompiledBatch> batch = session_.statements.getBatch(text);
    // Declared after the batch pointer, so it is destroyed first and its reference to the batch is
    // still valid then.
    const CountWhenDone count(session_.statements, *batch);
    // Each run starts with no variables; all units of the batch share this scope.
    Scope variables;
    variables_.startBatch();
    runUnits(*batch, batch->units, variables);
}

RowSet BatchRunner::takeResult() {
    // The rows are moved out, so this is meant to be called once after run. A batch without a
    // result gives an empty RowSet.
    return result_ ? std::move(*result_) : RowSet();
}

void BatchRunner::runUnits(CompiledBatch& batch, std::vector<Unit>& units, Scope& scope) {
    for (Unit& unit : units) runUnit(batch, unit, scope);
}

void BatchRunner::runUnit(CompiledBatch& batch, Unit& unit, Scope& scope) {
    // While a procedure body runs, this keeps the position of the batch's own unit that led to the
    // call.
    if (nesting_ == 0) unitBegin_ = unit.begin;
    switch (unit.kind) {
        case Unit::Kind::Sql:
            runSql(&batch, unit.sql, scope);
            return;
        case Unit::Kind::SqlEachRun: {
            const Source src(unit.source);
            // The text is rewritten with the session's values of this moment, so its statements
            // fit this run only. That is why runSql gets no owner to keep them in.
            StatementText text{rewrite(src, 0, src.toks.size(), &session_.values), {}};
            runSql(nullptr, text, scope);
            return;
        }
        case Unit::Kind::If:
            // The first inner unit is the THEN part; the second exists only when there is an ELSE.
            if (evaluate(batch, unit.sql, scope))
                runUnit(batch, unit.units[0], scope);
            else if (unit.units.size() > 1)
                runUnit(batch, unit.units[1], scope);
            return;
        case Unit::Kind::Block:
            // The passes share one scope, so a variable set in one pass is seen by the next. A
            // count of 0 runs nothing.
            for (int i = 0; i < unit.repeat; ++i) runUnits(batch, unit.units, scope);
            return;
        case Unit::Kind::CreateProcedure:
            procedures_.store(unit.name, unit.source);
            return;
        case Unit::Kind::DropProcedure:
            procedures_.drop(unit.name, unit.ifExists);
            return;
        case Unit::Kind::Exec: {
            // Arguments are worked out in the caller's scope and gathered in a new one, as the
            // procedure does not see the caller's variables.
            Scope args;
            args.reserve(unit.args.size());
            for (const ExecArgument& a : unit.args) {
                if (a.from == ExecArgument::From::SystemValue) {
                    args.emplace_back(a.name, Literal::integer(session_.values.get(a.system)));
                } else if (a.from == ExecArgument::From::Parameter) {
                    // A marker's value is text, as the literal it stands for would be.
                    if (const std::optional<size_t> n =
                            markerOfParameter(("@" + a.parameter).c_str())) {
                        // The size is passed along so that a zero byte inside the value does not
                        // cut it short.
                        const QByteArray& bytes = boundValue(*n);
                        args.emplace_back(
                            a.name, Literal::text(std::string(bytes.constData(), bytes.size())));
                        continue;
                    }
                    args.emplace_back(a.name,
                                      requireVariable(scope, a.parameter,
                                                      "@" + QString::fromStdString(a.parameter)));
                } else {
                    args.emplace_back(a.name, a.value);
                }
            }
            callProcedure(unit.name, args);
            return;
        }
        case Unit::Kind::Print:
            print(unit, scope);
            session_.values.rowcount = 0;
            return;
        case Unit::Kind::Ignored:
            session_.values.rowcount = 0;  // as SET does on a server
            return;
        case Unit::Kind::Assign:
            assign(batch, unit, scope);
            return;
        case Unit::Kind::Error:
            // The error was stored with the unit and is raised only when the unit is reached.
            // Units before it have run by then, and in an IF branch not taken it never appears.
            throw unit.error;
    }
}

void BatchRunner::print(const Unit& unit, const Scope& scope) {
    QString text = unit.text;
    if (!unit.name.empty()) {
        // A unit with a name prints that variable, and its text is then only the name to show in
        // an error. A null variable prints as empty text.
        const Literal& v = requireVariable(scope, unit.name, unit.text);
        text = v.type == Literal::Type::Text   ? QString::fromStdString(v.s)
               : v.type == Literal::Type::Int  ? QString::number(v.i)
               : v.type == Literal::Type::Real ? QString::number(v.d)
                                               : QString();
    }
    messages_.push_back({0, text, 0, {}});  // informational, as the server's PRINT
}

sqlite3_stmt* BatchRunner::prepareSingle(CompiledBatch& batch, StatementText& text,
                                         StatementHandle& fresh) {
    // A condition or assignment holds a single statement, so the first kept one is the one wanted.
    if (!text.kept.empty()) return text.kept.front().st.get();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(session_.db.get(), text.sql.data(), static_cast<int>(text.sql.size()),
                           batch.kept ? SQLITE_PREPARE_PERSISTENT : 0, &raw, &tail);
    fresh.reset(raw);
    if (rc != SQLITE_OK) session_.failSqlite();
    // SQLite reports success without a statement when the text holds only blanks or comments.
    if (!raw) fail(102, QStringLiteral("Incorrect syntax near 'end of batch'."));
    if (batch.kept) {
        // Moving the handle into the batch leaves `fresh` empty. Callers read that as "kept": such
        // a statement must be reset after use, while one still in `fresh` goes away with its
        // handle.
        text.kept.emplace_back(std::move(fresh), static_cast<size_t>(tail - text.sql.data()));
        batch.grew = true;
    }
    return raw;
}

bool BatchRunner::evaluate(CompiledBatch& batch, StatementText& condition, const Scope& scope) {
    StatementHandle fresh;
    sqlite3_stmt* st = prepareSingle(batch, condition, fresh);
    const ResetWhenDone reset(fresh ? nullptr : st);
    bind(st, fresh ? nullptr : &condition.kept.front(), scope);
    // One step is enough: only the first column of the first row decides. No row, NULL and 0 all
    // count as false, so a comparison with NULL takes the ELSE part.
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) session_.failSqlite();
    return rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL &&
           sqlite3_column_double(st, 0) != 0.0;
}

void BatchRunner::assign(CompiledBatch& batch, Unit& unit, Scope& scope) {
    // Declaring comes first because the targets are looked up in the scope, where a DECLARE with a
    // value must find its own variables. The targets point at their places, so the scope must not
    // grow until the loop is done.
    if (unit.declares) variables_.declare(unit.variables, scope);
    const std::vector<DeclaredVariables::Target> targets =
        variables_.targets(unit.variables, scope);
    StatementHandle fresh;
    sqlite3_stmt* st = prepareSingle(batch, unit.sql, fresh);
    const ResetWhenDone reset(fresh ? nullptr : st);
    bind(st, fresh ? nullptr : &unit.sql.kept.front(), scope);
    long long rows = 0;
    int rc = SQLITE_ROW;
    // Every row assigns again, so the last row's values stay. Without rows the variables keep what
    // they had.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        const int columns = std::min(sqlite3_column_count(st), static_cast<int>(targets.size()));
        for (int c = 0; c < columns; ++c) {
            try {
                const DeclaredVariables::Target& t = targets[static_cast<size_t>(c)];
                *t.place = assignedValue(readValue(sqlite3_column_value(st, c)), *t.type);
            } catch (const TsqlError& e) {
                // A value that does not convert to the variable's declared type is reported as
                // error 245.
                fail(245, e.text);
            }
        }
    }
    if (rc != SQLITE_DONE) session_.failSqlite();
    // A select that assigns from three rows leaves 3 here; a DECLARE leaves 0 even when it sets
    // values.
    session_.values.rowcount = unit.declares ? 0 : rows;
}

void BatchRunner::bind(sqlite3_stmt* st, KeptStatement* kept, const Scope& scope) {
    if (!kept) {
        if (sqlite3_bind_parameter_count(st) > 0) bind(st, parametersOf(st), scope);
        return;
    }
    // The flag is separate from the list because a statement without parameters has an empty list,
    // which would otherwise be searched for on every run.
    if (!kept->parametersFound) {
        kept->parameters = parametersOf(st);
        kept->parametersFound = true;
    }
    bind(st, kept->parameters, scope);
}

void BatchRunner::bind(sqlite3_stmt* st, const std::vector<BoundParameter>& parameters,
                       const Scope& scope) {
    using From = BoundParameter::From;
    for (const BoundParameter& p : parameters) {
        if (p.from == From::Marker) {
            const QByteArray& bytes = boundValue(p.marker);
            // SQLITE_STATIC means SQLite does not copy the bytes. They belong to the session's
            // boundTexts and must stay unchanged until the statement has been stepped.
            sqlite3_bind_text(st, p.index, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
            continue;
        }
        if (p.from == From::Variable) {
            // A variable missing from the scope falls through to error 137 below, as does a
            // parameter of any other origin.
            if (const Literal* v = lookup(scope, p.variable)) {
                bindLiteral(st, p.index, *v);
                continue;
            }
        } else if (p.from == From::System) {
            // An identity of 0 means no row has been inserted yet, which reads as NULL.
            if (p.system == SystemValue::Identity && session_.values.identity == 0)
                sqlite3_bind_null(st, p.index);
            else
                sqlite3_bind_int64(st, p.index, session_.values.get(p.system));
            continue;
        }
        fail(137, QStringLiteral("Must declare the scalar variable \"%1\".")
                      .arg(QString::fromStdString(p.name)));
    }
}

const QByteArray& BatchRunner::boundValue(size_t n) {
    // Markers count from 1, so with two values only 1 and 2 pass.
    if (!values_ || n < 1 || n > values_->size())
        fail(137, QStringLiteral("Must declare the scalar variable \"?\"."));
    // Kept by the session: the next batches mostly bind the same values (the same record's).
    std::vector<Session::BoundText>& texts = session_.boundTexts;
    // The list only grows, so a batch with fewer values leaves the later conversions in place.
    if (texts.size() < values_->size()) texts.resize(values_->size());
    Session::BoundText& text = texts[n - 1];
    const QString& value = (*values_)[n - 1];
    // Qt's comparison takes a null and an empty string as equal, so nullness is compared
    // separately.
    if (!text.converted || text.value != value || text.value.isNull() != value.isNull()) {
        text.value = value;
        text.bytes = value.toUtf8();
        text.converted = true;
    }
    return text.bytes;
}

void BatchRunner::runSql(CompiledBatch* owner, StatementText& text, const Scope& scope) {
    const bool keep = owner && owner->kept;
    size_t pos = 0;
    // Kept statements run first and the rest is prepared from where they end, so a run that
    // stopped halfway is continued by the next. Each statement is prepared only after the one
    // before it has run, which lets an INSERT use a table created earlier in the same text.
    for (size_t index = 0; pos < text.sql.size(); ++index) {
        StatementHandle fresh;
        KeptStatement* kept = nullptr;
        if (index < text.kept.size()) {
            kept = &text.kept[index];
            pos += kept->length;
        } else {
            const char* begin = text.sql.data() + pos;
            const char* tail = nullptr;
            sqlite3_stmt* raw = nullptr;
            const int rc = sqlite3_prepare_v3(session_.db.get(), begin,
                                              static_cast<int>(text.sql.size() - pos),
                                              keep ? SQLITE_PREPARE_PERSISTENT : 0, &raw, &tail);
            // Taken over before the checks, so that the statement is released on every way out.
            fresh.reset(raw);
            if (rc != SQLITE_OK) session_.failSqlite();
            // SQLite stops without a statement where it cannot read on; asking again would loop.
            if (!tail || tail <= begin)
                fail(102, QStringLiteral("Incorrect syntax near 'end of batch'."));
            const auto length = static_cast<size_t>(tail - begin);
            pos += length;
            if (keep) {
                // Trailing blanks or a comment are kept too, as an entry without a statement: the
                // kept lengths must add up to the position in the text.
                text.kept.emplace_back(std::move(fresh), length);
                kept = &text.kept.back();
                owner->grew = true;
            }
        }
        sqlite3_stmt* st = kept ? kept->st.get() : fresh.get();
        if (!st) continue;
        const ResetWhenDone reset(kept ? st : nullptr);
        runStatement(st, kept, scope, keep ? owner : nullptr);
    }
}

// Steps the statement to its end. The first result with columns becomes the batch's result;
// @@rowcount becomes the rows a write changed or the rows a select returned (0 for other
// statements), @@identity the key of the row a write inserted last.
void BatchRunner::runStatement(sqlite3_stmt* st, KeptStatement* kept, const Scope& scope,
                               CompiledBatch* owner) {
    sqlite3* db = session_.db.get();
    // When this returns true the statement has been dealt with there and must not be stepped.
    if (nestedTransaction(session_, st)) return;
    const bool writes = !sqlite3_stmt_readonly(st);
    // A session opened without its row writes it before its first write, waiting for the lock
    // as the write would (under the batch's watch).
    if (!session_.registered && (writes || trimmedSql(st) == "begin immediate")) {
        QString error;
        if (!session_.writeSessionRow(&error)) fail(SQLITE_BUSY, error);
    }
    bind(st, kept, scope);
    // The file is looked at before the commit when the transaction changed anything
    // (LogCommits): a write other than of rows must say so.
    if (writes && !firstWordChangesRows(st)) session_.commits.noteUncountedWrite();
    // Remembered before the step because a COMMIT is read-only to SQLite yet ends a transaction;
    // the test after the step needs to know one was open.
    const bool inTransaction = !sqlite3_get_autocommit(db);
    const unsigned long long commitsBefore = session_.commits.count();
    const sqlite3_int64 previousRowid = sqlite3_last_insert_rowid(db);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
    // Zero marks "nothing inserted". With 7 before, an UPDATE leaves 0 and 7 is put back below,
    // while an INSERT that makes row 8 sets the identity to 8.
    if (writes) sqlite3_set_last_insert_rowid(db, 0);
    int rc = sqlite3_step(st);
    // Counted after the first step: a kept statement is prepared again there when the schema
    // changed, and its columns may have changed with it.
    const int columns = sqlite3_column_count(st);
    // With a sink nothing is collected. Otherwise a later result is captured only when all results
    // are wanted.
    const bool capture = !sink_ && columns > 0 && (!result_ || all_);
    std::vector<Value> cells;
    long long rows = 0;
    KeptStatement* memo = owner ? kept : nullptr;
    bool grew = false;
    if (sink_ && columns > 0) sink_->columns(columnNames(st, columns, kept));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        ++rows;
        if (sink_ && columns > 0) {
            cells.clear();
            for (int c = 0; c < columns; ++c) cells.push_back(streamedValue(st, c));
            sink_->row(cells);
            continue;
        }
        // Rows nobody wants are still stepped through, so that the statement finishes and the row
        // count is right.
        if (!capture) continue;
        if (cells.empty())
            cells.reserve(std::max(static_cast<size_t>(columns), kept ? kept->cells : 0));
        for (int c = 0; c < columns; ++c)
            cells.push_back(columnValue(st, c, memo, cells.size(), grew));
    }
    // The number of cells becomes the next run's guess for reserving space.
    if (kept && !sink_) kept->cells = cells.size();
    if (grew && owner) owner->grew = true;
    if (rc != SQLITE_DONE) {
        // The zero set before the step must not outlive a failed write, or the connection would
        // lose its last row id.
        if (writes && sqlite3_last_insert_rowid(db) == 0)
            sqlite3_set_last_insert_rowid(db, previousRowid);
        session_.failSqlite();
    }
    // A write is done once it is committed, and only when its file was still at the path then:
    // a file replaced before or meanwhile has taken it out of sight, and it counts as failed.
    if (isPragma(st)) session_.commits.journalModeMayHaveChanged(db);
    if (committed(session_, commitsBefore, writes || inTransaction) && !session_.file.unchanged())
        throw FileGone{};
    // sqlite3_changes keeps the count of the last row change, so after an insert of 5 rows a
    // CREATE TABLE would still report 5. Only a moved total shows that this statement changed
    // rows.
    if (sqlite3_total_changes64(db) != changesBefore)
        session_.values.rowcount = sqlite3_changes64(db);
    else
        session_.values.rowcount = columns > 0 ? rows : 0;
    if (writes) {
        const sqlite3_int64 inserted = sqlite3_last_insert_rowid(db);
        if (inserted != 0)
            session_.values.identity = inserted;
        else
            sqlite3_set_last_insert_rowid(db, previousRowid);
    }
    if (sink_) {
        if (columns > 0)
            sink_->endRows(rows);
        else if (writes && changesRows(st))
            sink_->rowsAffected(sqlite3_changes64(db));
    } else if (capture) {
        // The cells lie in one flat list, row after row: 3 rows of 2 columns are 6 cells, divided
        // by the number of names.
        RowSet result = RowSet::fromCells(columnNames(st, columns, kept), std::move(cells));
        if (all_)
            all_->push_back({std::move(result), -1});
        else
            result_ = std::move(result);
    } else if (all_ && writes && changesRows(st)) {
        // A write is listed with its count and no rows, whereas a result with columns carries -1
        // in place of the count.
        all_->push_back({RowSet(), sqlite3_changes64(db)});
    }
}

void BatchRunner::callProcedure(const std::string& name, const Scope& args) {
    // The built-in name is tested first, so a stored procedure of the same name is not reached.
    if (lowerAscii(name) == "sp_server_info") {
        std::optional<long long> wanted;
        // Only the first argument counts, whatever its name. Text is read as a number, so '18'
        // asks for 18; NULL or no argument leaves the choice open.
        if (!args.empty() && args[0].second.type != Literal::Type::Null)
            wanted = args[0].second.type == Literal::Type::Int
                         ? args[0].second.i
                         : std::atoll(args[0].second.s.c_str());
        RowSet rows = serverInfo(wanted);
        if (sink_)
            streamRows(rows, *sink_);
        else if (all_)
            all_->push_back({std::move(rows), -1});
        else if (!result_)
            result_.emplace(std::move(rows));
        return;
    }
    // Holding the pointer here keeps the body alive while it runs, even if it drops or replaces
    // itself.
    const std::shared_ptr<CompiledBatch> body = procedures_.find(name);
    // The batch itself is level 0, so calls made at levels 0 to 31 pass and a call made from level
    // 32 fails.
    if (nesting_ >= kMaxNesting)
        fail(217, QStringLiteral("Maximum stored procedure nesting level exceeded (limit 32)."));
    Scope scope = StoredProcedures::arguments(body->shape, args);
    ++nesting_;
    // A destructor lowers the level again, so that it is also right after an error leaves the
    // body.
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{nesting_};
    const CountWhenDone count(session_.statements, *body);
    const DeclaredVariables::ProcedureFrame frame(variables_);
    runUnits(*body, body->units, scope);
}

}  // namespace plat::db::embedded
