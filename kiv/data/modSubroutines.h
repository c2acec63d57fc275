#pragma once
// The shared database connection of the KIV controls and the query helpers through which every
// statement runs, with the cache of the host's system parameters and the version checks.
// All state is per user-interface thread.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "kiv/KIVExport.h"
#include "platform/db/Connection.h"
#include "platform/db/RowSet.h"

namespace modSubroutines {

// Connection management.
KIV_EXPORT bool InitializeConnection(const QString& dataSource, const QString& database,
                                     const QString& userId, const QString& password,
                                     std::int32_t level);
// The open shared connection, or null.
KIV_EXPORT plat::db::Connection* SharedConnection(bool reconnect);
// The shared connection when it is open, else null; neither reconnects nor reports.
KIV_EXPORT plat::db::Connection* OpenSharedConnection();
KIV_EXPORT void Reconnect();
KIV_EXPORT bool ReleaseConnection();
KIV_EXPORT bool ValidateSQLPrerequisites();
KIV_EXPORT void CalculateAuthID(const QString& userId, const QString& database);
KIV_EXPORT QString RemoveRight(const QString& text, const QString& suffix);
// The authorisation ID of the host user, as CalculateAuthID left it.
KIV_EXPORT QString sAuthID();

// The text without its leading and trailing spaces; other white space belongs to the value.
// The helpers trim what they read this way, and so does whatever shows database texts trimmed.
KIV_EXPORT QString TrimBlanks(const QString& text);

// Query helpers.
KIV_EXPORT std::int32_t NumericQuery(const QString& sql);
// Whether the statement ran; a failure has been reported.
KIV_EXPORT bool Exec_SQL_No_Return(const QString& sql);
KIV_EXPORT QString Exec_SQL_SP_String(const QString& sql, const QString& objectName);
// The batch Exec_SQL_SP_String runs: `sql` only when an object named `objectName` exists.
KIV_EXPORT QString ExistenceGuarded(const QString& sql, const QString& objectName);
// The statement of the record's overview text: the overview procedure for the record `id` and
// the user's authorisation ID, for Exec_SQL_SP_String with the object name below.
KIV_EXPORT QString OverviewStatement(const QString& id, const QString& authId);
inline const QString kOverviewProcedure = QStringLiteral("pkiv_calculate_fixed_text");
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

// System parameters and version checks.
KIV_EXPORT void ReloadSystemParams();
KIV_EXPORT QString SysParamsValue(const QString& name, const QString& defaultValue);
KIV_EXPORT void WriteSysParams(const QString& name, const QString& value);
KIV_EXPORT void InvalidateSysParams();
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
