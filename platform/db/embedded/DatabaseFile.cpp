#include "DatabaseFile.h"

#include <QFileInfo>

#include <string>
#include <vector>

#include "../../RuntimeError.h"
#include "EngineErrors.h"
#include "LogOwner.h"
#include "ProcessIdentity.h"

namespace plat::db::embedded {
namespace {

// Engine tables: connection numbers (AUTOINCREMENT, so a number is never handed out twice, also
// across processes) with the process that holds each, and the procedures' definitions. The
// first number is 51, as on a server.
const char* const kSetupSql =
    "create table if not exists kivsys_sessions (spid integer primary key autoincrement, "
    "started text not null, host text, pid integer, process_start text);"
    "create table if not exists kivsys_procedures (name text primary key collate nocase, "
    "definition text not null);"
    "insert into sqlite_sequence (name, seq) select 'kivsys_sessions', 50 where not exists "
    "(select 1 from sqlite_sequence where name = 'kivsys_sessions');";

// Catalog views, per connection (temporary, so nothing of them is stored in the file). The
// procedures come first: they are found by their key, and an existence test of a procedure
// (the usual one) then ends before the schema's list, which can only be read from end to end.
const char* const kCatalogSql =
    "create temp view sysobjects as "
    "select name collate nocase as name, 'P' as type, 'P' as xtype, 1 as uid "
    "from dbo.kivsys_procedures union all "
    "select name collate nocase, case type when 'table' then 'U' when 'view' then 'V' "
    "else 'TR' end, case type when 'table' then 'U' when 'view' then 'V' else 'TR' end, "
    "1 from dbo.sqlite_master where type in ('table', 'view', 'trigger') and "
    "name not like 'sqlite!_%' escape '!' and name not like 'kivsys!_%' escape '!';"
    "create temp view kivsys_objects as select name, type, 1 as schema_id from temp.sysobjects;";

// Files made before sessions recorded their process get the columns; their old sessions have
// none and are left alone.
bool addProcessColumns(sqlite3* db, QString* error) {
    const StatementHandle st =
        prepare(db, "select count(*) from pragma_table_info('kivsys_sessions') where name = 'pid'");
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    if (sqlite3_column_int(st.get(), 0) > 0) return true;
    return execSimple(db,
                      "alter table kivsys_sessions add column host text;"
                      "alter table kivsys_sessions add column pid integer;"
                      "alter table kivsys_sessions add column process_start text;",
                      error);
}

// Tables that hold rows per connection: those with an OWNER_SPID column (the output table).
// Only tables whose definition mentions the name have their columns read: a member database
// has hundreds of tables, and this runs whenever a session ends. (The stored definition follows
// every added column, and a quoted name still contains the name.)
std::vector<std::string> scratchTables(sqlite3* db) {
    std::vector<std::string> tables;
    const StatementHandle st =
        prepare(db,
                "select m.name from dbo.sqlite_master m, pragma_table_info(m.name) c "
                "where m.type = 'table' and m.sql like '%owner!_spid%' escape '!' "
                "and c.name = 'OWNER_SPID' collate nocase");
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return tables;
}

// Deletes the rows of session `spid` in every table that holds rows per connection, and the
// session's own row.
bool removeSession(sqlite3* db, long long spid) {
    bool ok = true;
    std::vector<std::string> statements;
    for (const std::string& table : scratchTables(db)) {
        std::string quoted = "\"";
        for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        statements.push_back("delete from dbo." + quoted + "\" where OWNER_SPID = ?");
    }
    statements.emplace_back("delete from kivsys_sessions where spid = ?");
    for (const std::string& sql : statements) {
        const StatementHandle st = prepare(db, sql.c_str());
        if (!st) {
            ok = false;
            continue;
        }
        sqlite3_bind_int64(st.get(), 1, spid);
        ok = sqlite3_step(st.get()) == SQLITE_DONE && ok;
    }
    return ok;
}

// Removes the sessions of this machine whose process is gone (killed, crashed).
void sweepEndedSessions(sqlite3* db) {
    const ProcessIdentity& self = ProcessIdentity::current();
    std::vector<long long> ended;
    {
        const StatementHandle st =
            prepare(db,
                    "select spid, pid, process_start from kivsys_sessions where host = ? and pid "
                    "is not null and process_start is not null");
        if (!st) return;
        const QByteArray host = self.host.toUtf8();
        sqlite3_bind_text(st.get(), 1, host.constData(), static_cast<int>(host.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const long long pid = sqlite3_column_int64(st.get(), 1);
            const QString start =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)));
            if (!ProcessIdentity::isRunning(pid, start))
                ended.push_back(sqlite3_column_int64(st.get(), 0));
        }
    }
    for (const long long spid : ended) removeSession(db, spid);
}

bool hasEngineTables(sqlite3* db) {
    const StatementHandle st =
        prepare(db,
                "select count(*) from dbo.sqlite_master where type = 'table' and name "
                "in ('kivsys_sessions', 'kivsys_procedures')");
    return st && sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 2;
}

// One opening under the record's lock; null with the text when it fails, or with `again` set
// when the file was moved during the opening.
DatabaseHandle openOnce(const QByteArray& path, int flags, int busyMilliseconds, QString* error,
                        bool* again) {
    // Held until the first read has joined the log, so that no other opening clears it meanwhile.
    LogOwner owner(path);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw,
                                   flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabaseHandle db(raw);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory");
        return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    // Name the file's schema "dbo": then dbo.T, T and unqualified DDL all address the file.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
    // The busy time-out must be set before switching to WAL, which itself may wait for a lock.
    sqlite3_busy_timeout(raw, busyMilliseconds);
    if (!execSimple(raw, "select count(*) from dbo.sqlite_master", error)) return nullptr;
    // The log checked is the one of the file at the path then; the file opened is the one at
    // the path now. Another file moved in between may have met the checked log: it is closed
    // without touching the log, and opened again.
    if (!owner.holds(raw)) {
        discardOpening(db.release());
        *again = true;
        return nullptr;
    }
    if (!execSimple(raw, "pragma journal_mode = wal", error) ||
        !execSimple(raw, "pragma synchronous = normal", error))
        return nullptr;
    return db;
}

}  // namespace

DatabaseHandle openFile(const QByteArray& path, int flags, int busyMilliseconds, QString* error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool again = false;
        DatabaseHandle db = openOnce(path, flags, busyMilliseconds, error, &again);
        if (!again) return db;
    }
    *error = QStringLiteral("the file was replaced while it was being opened");
    return nullptr;
}

void createFile(const QString& path) {
    if (!path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && QFileInfo::exists(path))
        throw RuntimeError(kConnectError,
                           QStringLiteral("The file \"%1\" already exists.").arg(path));
    QString error;
    const DatabaseHandle db =
        openFile(path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 30000, &error);
    if (!db || !execSimple(db.get(), kSetupSql, &error))
        throw RuntimeError(
            kConnectError,
            QStringLiteral("Cannot create the database \"%1\": %2").arg(path, error));
}

long long startSession(sqlite3* db, QString* error, bool* busy) {
    long long spid = 0;
    if (busy) *busy = false;
    {
        Transaction start(db);
        if (!start.begin(error)) {
            if (busy) *busy = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
            return 0;
        }
        if (!hasEngineTables(db) && !execSimple(db, kSetupSql, error)) return 0;
        const ProcessIdentity& self = ProcessIdentity::current();
        if (!addProcessColumns(db, error)) return 0;
        sweepEndedSessions(db);
        const StatementHandle st =
            prepare(db,
                    "insert into kivsys_sessions (started, host, pid, process_start) "
                    "values (datetime('now'), ?, ?, ?)");
        if (!st) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return 0;
        }
        const QByteArray host = self.host.toUtf8();
        const QByteArray processStart = self.start.toUtf8();
        sqlite3_bind_text(st.get(), 1, host.constData(), static_cast<int>(host.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.get(), 2, self.pid);
        if (self.start.isEmpty())
            sqlite3_bind_null(st.get(), 3);
        else
            sqlite3_bind_text(st.get(), 3, processStart.constData(),
                              static_cast<int>(processStart.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.get()) != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return 0;
        }
        spid = sqlite3_last_insert_rowid(db);
        if (!start.commit(error)) return 0;
    }
    sqlite3_set_last_insert_rowid(db, 0);
    return spid;
}

bool createCatalogViews(sqlite3* db, QString* error) {
    return execSimple(db, kCatalogSql, error);
}

void endSession(sqlite3* db, long long spid) {
    Transaction end(db);
    QString error;
    if (end.begin(&error) && removeSession(db, spid)) end.commit(&error);
}

}  // namespace plat::db::embedded
