#pragma once
// What one open connection of the embedded engine holds: the file, its session number, the
// system values the last statements left, the texts and statements kept for reuse, and the
// engine's own statements on its tables.
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "BatchSyntax.h"
#include "FileIdentity.h"
#include "LogCommits.h"
#include "SqliteHandles.h"
#include "StatementCache.h"
#include "StatementWatch.h"

namespace plat::db::embedded {

struct Session {
    // The engine's statements on the procedures' table, prepared on first use.
    enum Internal { StoreProcedure, DropProcedure, FindProcedure, InternalCount };

    // The handlers' state, which SQLite may still use while it closes the file (declared
    // before it, so it goes after it). The session does not move once open.
    WatchSlot watch;
    LogCommits commits;  // what the connection committed into the file's log
    DatabaseHandle db;   // declared before them: every statement goes before the file is closed
    SessionValues values;
    StatementCache statements;
    FileIdentity file;       // the file as opened
    Stop stop = Stop::None;  // why the running batch was stopped
    int nestedBegins = 0;    // BEGINs inside the open transaction not yet matched by a COMMIT
    // False while the session row is still to be written: another connection held the write
    // lock when this one opened. Until then @@spid is a number of no session's (negative), so
    // that nothing is found as this connection's own.
    bool registered = true;

    std::array<StatementHandle, InternalCount> internal;

    // The last bound values of the batches' markers as bound (UTF-8), by marker: converted
    // again only when a value changes.
    struct BoundText {
        QString value;
        QByteArray bytes;
        bool converted = false;
    };
    std::vector<BoundText> boundTexts;

    // Writes the session row of a session opened without it (see startSession), outside a
    // transaction only; whether the session has its row now, else the reason in `error`.
    bool writeSessionRow(QString* error);

    // Raises the failure of the session's last SQLite call as a StatementFailure (a wait the
    // watch ended as cancelled or timed out, a T-SQL function's failure with its number), or
    // FileGone when a commit into a replaced file was turned into a rollback.
    [[noreturn]] void failSqlite();

    // Finalizes every statement the session keeps.
    void dropStatements() {
        statements.clear();
        for (StatementHandle& st : internal) st.reset();
    }
};

}  // namespace plat::db::embedded
