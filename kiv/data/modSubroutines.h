#pragma once
// The data module of the KIV controls: the shared database connection, the query helpers
// through which every statement runs, the cache of the host's system parameters and the version
// checks. All state is per user-interface thread. Each part lives in a file of its own:
// SharedConnection.cpp (life, re-opening, the statement watch), ClientSecrets.cpp (masking the
// login in the client's texts), SchemaCheck.cpp, AuthID.cpp, QueryHelpers.cpp, SystemParams.cpp
// and VersionCheck.cpp.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "kiv/KIVExport.h"
#include "platform/db/Connection.h"
#include "platform/db/RowSet.h"

namespace modSubroutines {

// Connection management (SharedConnection.cpp). InitializeConnection opens the shared
// connection with the host's login and checks the versions and the schema; whether it is open.
KIV_EXPORT bool InitializeConnection(const QString& dataSource, const QString& database,
                                     const QString& userId, const QString& password,
                                     std::int32_t level);
// The open shared connection, or null after the lost-connection notice (the one notice of a
// failed re-opening). With `reconnect`, a lost connection is opened again once with the saved
// login, which a failed attempt leaves for the next one.
KIV_EXPORT plat::db::Connection* SharedConnection(bool reconnect);
// The shared connection when it is open, else null; neither reconnects nor reports.
KIV_EXPORT plat::db::Connection* SharedConnectionIfOpen();
// Opens the shared connection again with the saved login.
KIV_EXPORT void Reconnect();
// Whether the database could not be reached at the last try (the link lost, the file gone, the
// disk full) and has not been reached since (a write ran outside a QuietWhileAway, a refresh's
// statements all ran, or the connection opened): the first such failure is told, those that
// follow within a QuietWhileAway are not (QuietWhileAway.h). Why, as the client said it.
KIV_EXPORT bool DatabaseAway();
KIV_EXPORT QString DatabaseAwayReason();
// How many failures so far meant that the database could not be reached.
KIV_EXPORT unsigned long DatabaseAwayFailures();
// The statements since DatabaseAwayFailures() was `failures` have all reached the database
// (none failed as away): it counts as reached again. (A statement that ran is no proof inside a
// refresh: on a full disk the reads and a delete of nothing run, and only the write fails.)
KIV_EXPORT void DatabaseReachedUnlessFailedSince(unsigned long failures);
// Ends the session: closes the shared connection and forgets the saved login; always true.
KIV_EXPORT bool ReleaseConnection();
// Whether the server is the expected product and holds the tables and procedures the panel needs
// (SchemaCheck.cpp).
KIV_EXPORT bool ValidateSQLPrerequisites();
// The authorisation ID (AuthID.cpp): the host user's name without its "_i" and "_<database>"
// suffixes, "dbo" for "sa".
KIV_EXPORT void CalculateAuthID(const QString& userId, const QString& database);
KIV_EXPORT QString RemoveRight(const QString& text, const QString& suffix);
// The authorisation ID of the host user, as CalculateAuthID left it.
KIV_EXPORT QString sAuthID();

// Query helpers (QueryHelpers.cpp). Each takes the shared connection, re-opening it once when
// it was lost, and reports its own failures in the standard box.
// The first column of the first row as a whole number; 0 after a failure.
KIV_EXPORT std::int32_t NumericQuery(const QString& sql);
// Whether the statement ran; a failure has been reported.
KIV_EXPORT bool Exec_SQL_No_Return(const QString& sql);
// The first column of the first row, trimmed (plat::trimBlanks), of `sql` run only when the object
// `objectName` exists; empty when it does not or gives no row.
KIV_EXPORT QString Exec_SQL_SP_String(const QString& sql, const QString& objectName);
// As above, for `sql` whose "?" markers take `values` in order (the connection must take
// parameters).
KIV_EXPORT QString Exec_SQL_SP_String(const QString& sql, const std::vector<QString>& values,
                                      const QString& objectName);
// The batch Exec_SQL_SP_String runs: `sql` only when an object named `objectName` exists.
KIV_EXPORT QString ExistenceGuarded(const QString& sql, const QString& objectName);
// The statement of the record's overview text: the overview procedure for the record `id` and
// the user's authorisation ID, for Exec_SQL_SP_String with the object name below.
KIV_EXPORT QString OverviewStatement(const QString& id, const QString& authId);
// The same statement with both arguments as "?" markers, to be bound to the record ID and the
// authorisation ID: its text is the same for every record.
KIV_EXPORT const QString& BoundOverviewStatement();
inline const QString kOverviewProcedure = QStringLiteral("pkiv_calculate_fixed_text");
// The columns of the first row, trimmed; empty texts when there is no row.
KIV_EXPORT QStringList FetchStrings(const QString& sql);
// The open row set on its first row, or a row set that is not open after a failure. With
// `cancelled` given, a statement stopped by CancelStatement or the watch's time limit is not
// reported: *cancelled tells the caller, who reports it.
KIV_EXPORT plat::db::RowSet FetchRS(const QString& sql, bool* cancelled = nullptr);
// As FetchRS, for a statement whose "?" markers stand for `values` (see
// plat::db::Connection::executeBound).
KIV_EXPORT plat::db::RowSet FetchRS(const QString& sql, const std::vector<QString>& values,
                                    bool* cancelled);
// Watches the shared connection's statements (see plat::db::Connection::setWatch) until called
// again with an empty tick and 0; the watch stays when the connection is opened again.
KIV_EXPORT void WatchStatements(std::function<void()> tick, int timeLimitSeconds);
// Cancels the statement the shared connection is running, if any.
KIV_EXPORT void CancelStatement();
// Every statement of the shared connection, inside a rule run or not, waits for another
// session's lock no longer than `seconds` (0: the connection's busy time-out); kept when the
// connection is opened again (see plat::db::Connection::setLockWait).
KIV_EXPORT void BoundLockWait(int seconds);

// System parameters (SystemParams.cpp), read once and kept until invalidated; names are
// matched without regard to case.
KIV_EXPORT void ReloadSystemParams();
KIV_EXPORT QString SysParamsValue(const QString& name, const QString& defaultValue);
KIV_EXPORT void WriteSysParams(const QString& name, const QString& value);
KIV_EXPORT void InvalidateSysParams();
// One system parameter read now on `connection` (not the shared one, no cache, no box): its
// value, or the empty text when there is no such row. A failure throws plat::RuntimeError.
KIV_EXPORT QString ReadSystemParam(plat::db::Connection& connection, const QString& name);
// The version policy (VersionCheck.cpp): reminds of (or, for an administrator at `level` 8 or
// more, offers to acknowledge) a change of the host's version, records this version when it is
// newer than the recorded one, and returns false, after its notice, when a newer one was
// recorded. What it tells and asks goes through the notices (ConnectionNotices.h).
KIV_EXPORT bool CheckVersions(std::int16_t level);
// A version as the database records it: major, two-digit minor, three-digit revision
// ("2.02.000"); and the version of these libraries in that form.
KIV_EXPORT QString VersionText(int major, int minor, int revision);
KIV_EXPORT QString LibraryVersionText();

// A text as a SQL string literal: in single quotes, each single quote doubled.
KIV_EXPORT QString SqlText(const QString& text);

// Forgets the shared connection object and every cached value of this thread, as if the
// library had just been loaded (tests).
KIV_EXPORT void ResetModuleState();

}  // namespace modSubroutines
