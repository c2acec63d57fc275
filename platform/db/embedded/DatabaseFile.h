#pragma once
// The database file and this connection's place in it: opening with the settings every
// connection shares, the engine's own tables, the session row that gives @@spid, and the
// per-connection catalog views.
#include <QByteArray>
#include <QString>

#include "SqliteHandles.h"

namespace plat::db::embedded {

// Opens the file (WAL, the file's schema named "dbo"), never with the log of a file that was
// at the path before (see LogOwner); on failure returns null and the text.
DatabaseHandle openFile(const QByteArray& path, int flags, int busyMilliseconds, QString* error);

// Makes a new file with the engine's tables; raises a RuntimeError when the file exists or
// cannot be written.
void createFile(const QString& path);

// Adds the engine's tables when missing, removes the sessions of this machine whose process is
// gone (with their rows, as endSession does) and writes this connection's session row with its
// process: one write transaction, which waits for the write lock as long as the connection's
// busy handler lets it. Returns the session number, or 0 with the text on failure; `busy` tells
// whether it failed because another connection held the write lock.
long long startSession(sqlite3* db, QString* error, bool* busy = nullptr);

// Creates this connection's catalog views (temporary: no write lock needed).
bool createCatalogViews(sqlite3* db, QString* error);

// Ends session `spid`: deletes its rows in every table with an OWNER_SPID column (rows a
// connection keeps for itself, such as the alert output) and its session row.
void endSession(sqlite3* db, long long spid);

}  // namespace plat::db::embedded
