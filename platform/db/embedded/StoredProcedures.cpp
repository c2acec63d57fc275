/*
 * Keeps procedure definitions as rows of a table in the database file and turns a stored one into
 * a compiled body with its arguments. Storing, dropping and finding share the session's three kept
 * statements, each reset when its use ends. A body comes from the session's statement cache by its
 * definition text, not its name, and the arguments are then matched against the shape of the
 * procedure. Failures leave as exceptions.
 */
#include "StoredProcedures.h"

#include <string_view>

#include "SqliteHandles.h"
#include "Transactions.h"

namespace plat::db::embedded {

// Prepares the statement on first use and leaves it owned by the session, so callers must not
// finalize it. The SQL texts stand in the order of the enum that indexes them; a change to one
// needs the same change to the other.
sqlite3_stmt* StoredProcedures::internal(Session::Internal which) {
    static const char* const kSql[] = {
        "insert or replace into kivsys_procedures (name, definition) values (?1, ?2)",
        "delete from kivsys_procedures where name = ?1",
        "select definition from kivsys_procedures where name = ?1",
    };
    StatementHandle& h = session_.internal[which];
    if (!h) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(session_.db.get(), kSql[which], -1,
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        // On failure the raw statement is null, so the handle stays empty and the next call
        // prepares again.
        h.reset(raw);
        if (rc != SQLITE_OK) session_.failSqlite();
    }
    return h.get();
}

void StoredProcedures::store(const std::string& name, const std::string& definition) {
    sqlite3* db = session_.db.get();
    // Read before the step, because outside a transaction the step itself commits and the count is
    // compared afterwards.
    const unsigned long long commitsBefore = session_.commits.count();
    sqlite3_stmt* st = internal(Session::StoreProcedure);
    const ResetWhenDone reset(st);
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy; the guard above clears the
    // bindings before the strings can go.
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, definition.data(), static_cast<int>(definition.size()), SQLITE_STATIC);
    // The engine's own row is no row of the batch's: @@identity stays as it was.
    const sqlite3_int64 previousRowid = sqlite3_last_insert_rowid(db);
    const int rc = sqlite3_step(st);
    // Restored before the result is checked, so a failed insert leaves the old rowid too.
    sqlite3_set_last_insert_rowid(db, previousRowid);
    if (rc != SQLITE_DONE) session_.failSqlite();
    if (committed(session_, commitsBefore, true) && !session_.file.unchanged()) throw FileGone{};
    session_.values.rowcount = 0;
}

void StoredProcedures::drop(const std::string& name, bool ifExists) {
    const unsigned long long commitsBefore = session_.commits.count();
    sqlite3_stmt* st = internal(Session::DropProcedure);
    const ResetWhenDone reset(st);
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    // A delete that matches no row also ends with SQLITE_DONE; only the change count further down
    // tells that the procedure was missing.
    if (sqlite3_step(st) != SQLITE_DONE) session_.failSqlite();
    if (committed(session_, commitsBefore, true) && !session_.file.unchanged()) throw FileGone{};
    session_.values.rowcount = 0;
    if (sqlite3_changes64(session_.db.get()) == 0 && !ifExists)
        fail(3701, QStringLiteral("Cannot drop the procedure '%1', because it does not exist or "
                                  "you do not have permission.")
                       .arg(QString::fromStdString(name)));
}

std::shared_ptr<CompiledBatch> StoredProcedures::find(const std::string& name) {
    std::shared_ptr<CompiledBatch> body;
    {
        // The inner block ends the read, and with it the statement's lock, before the body is
        // handed out to run. The definition points into SQLite's own memory, so the cache lookup
        // has to happen before that reset.
        sqlite3_stmt* st = internal(Session::FindProcedure);
        const ResetWhenDone reset(st);
        sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) session_.failSqlite();
        if (rc != SQLITE_ROW)
            fail(2812, QStringLiteral("Could not find stored procedure '%1'.")
                           .arg(QString::fromStdString(name)));
        // A procedure re-created in between has another definition, and so another body.
        const std::string_view definition(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                          static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        body = session_.statements.get(StatementCache::Kind::Procedure, definition);
    }
    // The error is kept with the body, so a cached body with a bad shape fails on each call, not
    // just the first.
    if (body->shapeError) throw *body->shapeError;
    return body;
}

// Builds the scope a body starts with: the given arguments in call order, then defaults in
// declaration order. With parameters a and b = 5, one unnamed 1 gives a = 1 and b = 5; unnamed 1,
// 2, 3 fail at the third, as position 2 is past the last parameter.
Scope StoredProcedures::arguments(const ProcedureShape& shape, const Scope& args) {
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
    // Runs after all given arguments are placed, so an unknown name or a surplus value is reported
    // before a missing parameter.
    for (const auto& [pname, def] : shape.params) {
        if (lookup(scope, pname)) continue;
        if (!def)
            fail(201, QStringLiteral("Procedure or function '%1' expects parameter '@%2', which "
                                     "was not supplied.")
                          .arg(shown, QString::fromStdString(pname)));
        scope.emplace_back(pname, *def);
    }
    return scope;
}

}  // namespace plat::db::embedded
