#include "BatchRunner.h"

#include "../SqlScript.h"
#include "EngineErrors.h"
#include "Rewriter.h"
#include "ServerInfo.h"

namespace plat::db::embedded {
namespace {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;

constexpr int kMaxNesting = 32;

Value columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_column_int64(st, c)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st, c));
        case SQLITE_NULL:
            return Value();
        case SQLITE_BLOB:
            return Value(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                           sqlite3_column_bytes(st, c)));
        default:
            return Value(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                  sqlite3_column_bytes(st, c)));
    }
}

// Whether a statement is one whose count of changed rows SQLite reports (an insert, update or
// delete, also behind a common table expression); other writes leave the count alone.
bool changesRows(const char* sql) {
    const std::string_view text = sql ? sql : "";
    const std::vector<TsqlToken> toks = T::tokenize(text);
    if (toks.empty()) return false;
    for (const char* word : {"insert", "update", "delete", "replace", "with"})
        if (T::isWord(text, toks.front(), word)) return true;
    return false;
}

// Marks the engine's own statements (procedure storage) so that they report no outcome.
class InternalStatements {
  public:
    explicit InternalStatements(int& depth) : depth_(depth) { ++depth_; }
    ~InternalStatements() { --depth_; }
    InternalStatements(const InternalStatements&) = delete;
    InternalStatements& operator=(const InternalStatements&) = delete;

  private:
    int& depth_;
};

QString parameterName(const Source& s, const TsqlToken& t) {
    return QString::fromUtf8(s.text.data() + t.begin, static_cast<qsizetype>(t.end - t.begin));
}

}  // namespace

void BatchRunner::failSqlite() {
    const int code = sqlite3_extended_errcode(session_.db.get());
    if ((code & 0xff) == SQLITE_INTERRUPT) fail(code, QStringLiteral("Query timeout expired"));
    fail(code, QString::fromUtf8(sqlite3_errmsg(session_.db.get())));
}

void BatchRunner::run(std::string text) {
    const Source src(std::move(text));
    // Separator lines split the text as they split scripts; "go N" runs its batch N times.
    for (const SqlScript::Range& r : SqlScript::ranges(src.text, src.toks))
        for (int i = 0; i < r.repeat; ++i) runUnits(src, r.firstToken, r.endToken, Scope{});
}

RowSet BatchRunner::takeResult() {
    return result_ ? std::move(*result_) : RowSet();
}

void BatchRunner::runUnits(const Source& s, size_t i, size_t e, const Scope& scope) {
    while (i < e) {
        if (punct(s, i, e, ';')) {
            ++i;
            continue;
        }
        const size_t next = unitEnd(s, i, e);
        runUnit(s, i, next, scope);
        i = next;
    }
}

void BatchRunner::runUnit(const Source& s, size_t i, size_t e, const Scope& scope) {
    if (kw(s, i, e, "if")) {
        const size_t c = conditionEnd(s, i + 1, e);
        const bool truth = evaluate(s, i + 1, c, scope);
        const size_t t = unitEnd(s, c, e);
        size_t k = t;
        while (punct(s, k, e, ';')) ++k;
        if (truth)
            runUnit(s, c, t, scope);
        else if (kw(s, k, e, "else"))
            runUnit(s, k + 1, e, scope);
        return;
    }
    if (blockStart(s, i, e)) {
        runUnits(s, i + 1, e - 1, scope);
        return;
    }
    if (createProcedure(s, i, e)) {
        storeProcedure(s, i, e);
        return;
    }
    if (sessionOption(s, i, e)) return;  // SQL Server session settings mean nothing here
    if (kw(s, i, e, "print")) {
        print(s, i, scope);
        return;
    }
    if (dropProcedure(s, i, e)) {
        dropStoredProcedure(s, i, e);
        return;
    }
    if (kw(s, i, e, "exec") || kw(s, i, e, "execute")) {
        const ExecCall call = parseExec(s, i, e);
        if (call.end != e && !punct(s, call.end, e, ';')) syntaxError(s, call.end);
        Scope args;
        for (const ExecArgument& a : call.args) {
            Literal v = a.value;
            const TsqlToken& t = s.toks[a.token];
            if (a.from == ExecArgument::From::SystemValue) {
                v = Literal::integer(systemValue(s, t, session_.values));
            } else if (a.from == ExecArgument::From::Parameter) {
                const std::string pname =
                    lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1));
                const Literal* found = lookup(scope, pname);
                if (!found)
                    fail(137, QStringLiteral("Must declare the scalar variable \"@%1\".")
                                  .arg(QString::fromStdString(pname)));
                v = *found;
            }
            args.emplace_back(a.name, std::move(v));
        }
        callProcedure(call.name, args);
        return;
    }
    runSql(rewrite(s, i, e, session_.values), scope);
}

void BatchRunner::print(const Source& s, size_t i, const Scope& scope) {
    const TsqlToken& t = s.toks[i + 1];
    QString text;
    if (t.kind == Kind::String) {
        text = QString::fromStdString(T::stringValue(s.text, t));
    } else if (t.kind == Kind::Number) {
        text = QString::fromUtf8(s.text.data() + t.begin, static_cast<qsizetype>(t.end - t.begin));
    } else {
        const Literal* v =
            lookup(scope, lowerAscii(std::string(s.text, t.begin + 1, t.end - t.begin - 1)));
        if (!v)
            fail(137, QStringLiteral("Must declare the scalar variable \"%1\".")
                          .arg(parameterName(s, t)));
        text = v->type == Literal::Type::Text   ? QString::fromStdString(v->s)
               : v->type == Literal::Type::Int  ? QString::number(v->i)
               : v->type == Literal::Type::Real ? QString::number(v->d)
                                                : QString();
    }
    messages_.push_back({0, text, 0, {}});  // informational, as the server's PRINT
}

bool BatchRunner::evaluate(const Source& s, size_t i, size_t e, const Scope& scope) {
    const std::string sql = "select " + rewrite(s, i, e, session_.values);
    const StatementLease lease = prepareOne(sql, scope);
    sqlite3_stmt* st = lease.get();
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
    return rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL &&
           sqlite3_column_double(st, 0) != 0.0;
}

StatementLease BatchRunner::prepareOne(const std::string& sql, const Scope& scope) {
    const char* tail = nullptr;
    StatementLease lease = acquire(sql.data(), sql.data() + sql.size(), &tail);
    if (!lease.get()) fail(102, QStringLiteral("Incorrect syntax near 'end of batch'."));
    bind(lease.get(), scope);
    return lease;
}

StatementLease BatchRunner::acquire(const char* p, const char* end, const char** tail) {
    std::optional<StatementLease> lease =
        session_.statements.acquire(session_.db.get(), p, end, tail);
    if (!lease) failSqlite();
    return std::move(*lease);
}

void BatchRunner::bind(sqlite3_stmt* st, const Scope& scope) {
    const int count = sqlite3_bind_parameter_count(st);
    for (int p = 1; p <= count; ++p) {
        const char* name = sqlite3_bind_parameter_name(st, p);
        const Literal* v = nullptr;
        if (name && name[0] == '@') v = lookup(scope, lowerAscii(name + 1));
        if (!v) {
            const QString shown = name ? QString::fromUtf8(name) : QStringLiteral("?");
            fail(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(shown));
        }
        bindLiteral(st, p, *v);
    }
}

void BatchRunner::runSql(const std::string& sql, const Scope& scope) {
    sqlite3* db = session_.db.get();
    const char* p = sql.c_str();
    const char* end = p + sql.size();
    while (p < end) {
        const char* tail = nullptr;
        const StatementLease lease = acquire(p, end, &tail);
        p = tail;
        sqlite3_stmt* st = lease.get();
        if (!st) continue;
        bind(st, scope);
        const bool writes = !sqlite3_stmt_readonly(st);
        const sqlite3_int64 previousRowid = sqlite3_last_insert_rowid(db);
        if (writes) sqlite3_set_last_insert_rowid(db, 0);
        std::vector<std::vector<Value>> rows;
        int rc = sqlite3_step(st);
        // Counted after the first step: a kept statement is prepared again there when the
        // schema changed, and its columns may have changed with it.
        const int columns = sqlite3_column_count(st);
        const bool collect = all_ && internal_ == 0;
        const bool capture = columns > 0 && (!result_ || collect);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            if (!capture) continue;
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) row.push_back(columnValue(st, c));
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            if (writes && sqlite3_last_insert_rowid(db) == 0)
                sqlite3_set_last_insert_rowid(db, previousRowid);
            failSqlite();
        }
        if (writes) {
            session_.values.rowcount = sqlite3_changes64(db);
            const sqlite3_int64 inserted = sqlite3_last_insert_rowid(db);
            if (inserted != 0)
                session_.values.identity = inserted;
            else
                sqlite3_set_last_insert_rowid(db, previousRowid);
        } else if (columns > 0) {
            session_.values.rowcount = static_cast<long long>(rows.size());
        }
        if (capture) {
            QStringList names;
            names.reserve(columns);
            for (int c = 0; c < columns; ++c)
                names << QString::fromUtf8(sqlite3_column_name(st, c));
            if (collect)
                all_->push_back({RowSet(std::move(names), std::move(rows)), -1});
            else
                result_.emplace(std::move(names), std::move(rows));
        } else if (collect && writes && changesRows(sqlite3_sql(st))) {
            all_->push_back({RowSet(), sqlite3_changes64(db)});
        }
    }
}

void BatchRunner::storeProcedure(const Source& s, size_t i, size_t e) {
    const ProcedureShape shape = parseProcedure(s, i, e);
    std::string definition(s.text, s.toks[i].begin, s.toks[e - 1].end - s.toks[i].begin);
    const InternalStatements internal(internal_);
    runSql(
        "insert or replace into kivsys_procedures (name, definition) values (@name, "
        "@definition)",
        Scope{{"name", Literal::text(shape.name)},
              {"definition", Literal::text(std::move(definition))}});
}

void BatchRunner::dropStoredProcedure(const Source& s, size_t i, size_t e) {
    size_t k = i + 2;
    const bool ifExists = kw(s, k, e, "if") && kw(s, k + 1, e, "exists");
    if (ifExists) k += 2;
    const std::string name = objectName(s, k, e);
    if (name.empty() || k != e) syntaxError(s, k);
    const InternalStatements internal(internal_);
    runSql("delete from kivsys_procedures where name = @name",
           Scope{{"name", Literal::text(name)}});
    if (session_.values.rowcount == 0 && !ifExists)
        fail(3701, QStringLiteral("Cannot drop the procedure '%1', because it does not exist or "
                                  "you do not have permission.")
                       .arg(QString::fromStdString(name)));
}

void BatchRunner::callProcedure(const std::string& name, const Scope& args) {
    if (lowerAscii(name) == "sp_server_info") {
        std::optional<long long> wanted;
        if (!args.empty() && args[0].second.type != Literal::Type::Null)
            wanted = args[0].second.type == Literal::Type::Int
                         ? args[0].second.i
                         : std::atoll(args[0].second.s.c_str());
        RowSet rows = serverInfo(wanted);
        if (all_ && internal_ == 0)
            all_->push_back({std::move(rows), -1});
        else if (!result_)
            result_.emplace(std::move(rows));
        return;
    }
    std::string definition;
    {
        const StatementLease lease =
            prepareOne("select definition from kivsys_procedures where name = @name",
                       Scope{{"name", Literal::text(name)}});
        sqlite3_stmt* st = lease.get();
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            definition.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
        if (rc != SQLITE_ROW)
            fail(2812, QStringLiteral("Could not find stored procedure '%1'.")
                           .arg(QString::fromStdString(name)));
    }
    if (nesting_ >= kMaxNesting)
        fail(217, QStringLiteral("Maximum stored procedure nesting level exceeded (limit 32)."));
    const Source body(std::move(definition));
    const ProcedureShape shape = parseProcedure(body, 0, body.toks.size());
    const QString shown = QString::fromStdString(shape.name);
    Scope scope;
    size_t position = 0;
    for (const auto& [argName, value] : args) {
        if (argName.empty()) {
            if (position >= shape.params.size())
                fail(8144,
                     QStringLiteral("Procedure or function %1 has too many arguments specified.")
                         .arg(shown));
            scope.emplace_back(shape.params[position++].first, value);
        } else {
            bool known = false;
            for (const auto& p : shape.params) known = known || p.first == argName;
            if (!known)
                fail(8145, QStringLiteral("@%1 is not a parameter for procedure %2.")
                               .arg(QString::fromStdString(argName), shown));
            scope.emplace_back(argName, value);
        }
    }
    for (const auto& [pname, def] : shape.params) {
        if (lookup(scope, pname)) continue;
        if (!def)
            fail(201, QStringLiteral("Procedure or function '%1' expects parameter '@%2', which "
                                     "was not supplied.")
                          .arg(shown, QString::fromStdString(pname)));
        scope.emplace_back(pname, *def);
    }
    ++nesting_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{nesting_};
    runUnits(body, shape.bodyBegin, body.toks.size(), scope);
}

}  // namespace plat::db::embedded
