#include "DatabaseFile.h"

#include <QFileInfo>

#include "../../RuntimeError.h"
#include "EngineErrors.h"

namespace plat::db::embedded {
namespace {

// Engine tables: connection numbers (AUTOINCREMENT, so a number is never handed out twice, also
// across processes) and the procedures' definitions. The first number is 51, as on a server.
const char* const kSetupSql =
    "create table if not exists kivsys_sessions (spid integer primary key autoincrement, "
    "started text not null);"
    "create table if not exists kivsys_procedures (name text primary key collate nocase, "
    "definition text not null);"
    "insert into sqlite_sequence (name, seq) select 'kivsys_sessions', 50 where not exists "
    "(select 1 from sqlite_sequence where name = 'kivsys_sessions');";

// Catalog views, per connection (temporary, so nothing of them is stored in the file).
const char* const kCatalogSql =
    "create temp view sysobjects as "
    "select name collate nocase as name, case type when 'table' then 'U' when 'view' then 'V' "
    "else 'TR' end as type, case type when 'table' then 'U' when 'view' then 'V' else 'TR' end "
    "as xtype, 1 as uid from dbo.sqlite_master where type in ('table', 'view', 'trigger') and "
    "name not like 'sqlite!_%' escape '!' and name not like 'kivsys!_%' escape '!' "
    "union all select name collate nocase, 'P', 'P', 1 from dbo.kivsys_procedures;"
    "create temp view kivsys_objects as select name, type, 1 as schema_id from temp.sysobjects;";

bool hasEngineTables(sqlite3* db) {
    const StatementHandle st =
        prepare(db,
                "select count(*) from dbo.sqlite_master where type = 'table' and name "
                "in ('kivsys_sessions', 'kivsys_procedures')");
    return st && sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 2;
}

}  // namespace

DatabaseHandle openFile(const QByteArray& path, int flags, int busyMilliseconds, QString* error) {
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
    if (!execSimple(raw, "select count(*) from dbo.sqlite_master", error) ||
        !execSimple(raw, "pragma journal_mode = wal", error) ||
        !execSimple(raw, "pragma synchronous = normal", error))
        return nullptr;
    return db;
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

long long startSession(sqlite3* db, QString* error) {
    if (!hasEngineTables(db)) {
        Transaction setup(db);
        if (!setup.begin(error) || !execSimple(db, kSetupSql, error) || !setup.commit(error))
            return 0;
    }
    if (!execSimple(db, "insert into kivsys_sessions (started) values (datetime('now'))", error))
        return 0;
    const long long spid = sqlite3_last_insert_rowid(db);
    if (!execSimple(db, kCatalogSql, error)) return 0;
    sqlite3_set_last_insert_rowid(db, 0);
    return spid;
}

void endSession(sqlite3* db, long long spid) {
    const StatementHandle st = prepare(db, "delete from kivsys_sessions where spid = ?");
    if (!st) return;
    sqlite3_bind_int64(st.get(), 1, spid);
    sqlite3_step(st.get());
}

}  // namespace plat::db::embedded
