/*
 * Holds one database connection per thread and runs the module's SQL on it, from opening and
 * start-up checks to queries and cached system parameters. InitializeConnection opens the
 * connection, then uses the query helpers on it to check versions and required objects, and saves
 * the login once they pass. The helpers take the connection from SharedConnection, which goes
 * through Reconnect and the saved login when it was lost. Work is cut into numbered steps of a
 * Procedure; a step that fails returns false and the code goes on, so helpers begin with a default
 * result that stands when nothing better is read.
 */
#include "modSubroutines.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "ProductVersion.h"
#include "platform/DesktopServices.h"
#include "platform/LiteralFilling.h"
#include "platform/Procedure.h"
#include "platform/RuntimeError.h"
#include "platform/SecretMask.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Engine.h"

namespace modSubroutines {
namespace {

using plat::Procedure;
using plat::RuntimeError;
using plat::db::CommandOptions;
using plat::db::Connection;
using plat::db::ObjectState;
using plat::db::RowSet;

const QString kLibrary = QStringLiteral("KIV");
const QString kProduct = QStringLiteral("Norvale");
constexpr int kVersionMajor = NORVALE_VERSION_MAJOR;
constexpr int kVersionMinor = NORVALE_VERSION_MINOR;
constexpr int kVersionRevision = NORVALE_VERSION_PATCH;

const QString kServerProduct = QStringLiteral("Microsoft SQL Server");
const QString kLostConnection =
    QStringLiteral("KIV lost its connection and tried to reconnect but could not.");

// The saved login belongs together: InitializeConnection fills it after a successful opening,
// ReleaseConnection clears it, and Reconnect must copy it before releasing.
struct ModuleState {
    std::unique_ptr<Connection> cnShared;
    QString sSavedDataSource;
    QString sSavedDatabase;
    QString sSavedUserId;
    QString sSavedPassword;
    std::int32_t lSavedLevel = 0;
    QString sAuthID;
    // Name, value and the name in upper case (the look-up's key), one row per parameter.
    std::vector<std::array<QString, 3>> asSysParams;
    bool bSysParamsLoaded = false;
    // The password of the opening in progress, so that its failure report can hide it too.
    QString sPendingPassword;
    // Set while Reconnect runs: a loss noticed inside the re-opening must not start another
    // one, or a server that accepts the login but drops every statement would recurse forever.
    bool bReconnecting = false;
    // The statement watch the shared connection is given, also when made again.
    std::function<void()> watchTick;
    // In seconds; WatchStatements raises a negative limit to 0 before it is stored here.
    int watchLimit = 0;
};

// Each thread has its own copy, so a connection, login or parameter cache set up on one thread is
// not seen by another.
thread_local ModuleState t;

// Keeps a password being tried hidden in every report until the attempt is over.
class PendingPassword {
  public:
    // The earlier value is remembered because these objects nest: Reconnect holds one while
    // InitializeConnection makes a second, and the end of the inner one must bring back the outer
    // one's password.
    explicit PendingPassword(const QString& password) : previous_(t.sPendingPassword) {
        t.sPendingPassword = password;
    }
    ~PendingPassword() { t.sPendingPassword = previous_; }
    PendingPassword(const PendingPassword&) = delete;
    PendingPassword& operator=(const PendingPassword&) = delete;

  private:
    QString previous_;
};

// Hides the login secret in a text that came from the database client (the engine's or the
// driver's words): the password itself, and the value of a "Password=..." or "PWD=..." piece of
// a connection string. The module's own words never pass through it.
QString maskSecrets(QString text) {
    // Both are needed: while a new login is tried, the pending password can differ from the saved
    // one.
    for (const QString* secret : {&t.sPendingPassword, &t.sSavedPassword})
        text = plat::SecretMask::hide(text, *secret);
    // Catches a password that the exact search missed, for example one written in quoted form. A
    // braced value may hold semicolons and doubled closing braces, so PWD={a;b}}c} matches as a
    // whole; an unbraced value ends at the next semicolon.
    static const QRegularExpression keyValue(
        QStringLiteral("\\b(Password|PWD)\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // The first group puts the key back as it was written, so the report still shows which piece
    // was hidden.
    text.replace(keyValue, QStringLiteral("\\1=") + plat::SecretMask::mask());
    return text;
}

// Runs a call into the database client. An error it raises carries the engine's or the driver's
// texts, which may echo the login: they are masked before any procedure reports them.
template <class F>
decltype(auto) fromClient(F&& call) {
    // The error is rebuilt with its number unchanged, because fetchRS recognises a cancellation by
    // that number. Errors of other types pass through as they are, and so does what the call
    // returns.
    try {
        return call();
    } catch (const RuntimeError& e) {
        throw RuntimeError(e.number(), maskSecrets(e.description()), maskSecrets(e.source()));
    }
}

// The module's procedures by their qualified names, made at compile time: FetchRS runs once per
// rule, and a name built at each call would cost an allocation there.
#define MODULE_PROCEDURE(name) QStringLiteral("KIV.modSubroutines." name)

// Turns the null that SharedConnection gives for a lost connection into an error, so the calling
// step fails and is reported instead of using a null pointer.
Connection& require(Connection* cn) {
    if (!cn) throw RuntimeError::objectNotSet();
    return *cn;
}

QString connectionString(const QString& dataSource, const QString& database, const QString& userId,
                         const QString& password) {
    // The four values from the caller go through quoteValue, because a bare semicolon in one of
    // them would begin a new piece of the string. A value added here later needs the same.
    return QStringLiteral("Provider=MSDASQL") + QStringLiteral(";Application Name=") + kLibrary +
           QStringLiteral(";Data Source=") + plat::db::ConnectionString::quoteValue(dataSource) +
           QStringLiteral(";Initial Catalog=") + plat::db::ConnectionString::quoteValue(database) +
           QStringLiteral(";User ID=") + plat::db::ConnectionString::quoteValue(userId) +
           QStringLiteral(";Password=") + plat::db::ConnectionString::quoteValue(password);
}

// InitializeConnection shows this and then returns false; ending the program is left to its
// caller.
QString missingObjectsText() {
    const QString paragraphBreak = plat::kLineBreak + plat::kLineBreak;
    return QStringLiteral("KIV is missing some required SQL objects and cannot operate.") +
           paragraphBreak +
           QStringLiteral(
               "To correct this problem, please execute KIV_install.sql in your iMIS "
               "database.  This script can be found in the directory where you "
               "installed KIV.") +
           paragraphBreak +
           QStringLiteral(
               "You may also need to create the procedure pkiv_calculate_fixed_text.  "
               "The file KIV_fixed_text.sql in the install directory has an example.") +
           paragraphBreak + QStringLiteral("KIV will now terminate.");
}

// Shown by CheckVersions to users below level 8, who are not offered the choice to clear the
// reminder.
QString nonCriticalReminderText() {
    return QStringLiteral(
               "A system change requires review by your System Manager.  Please log "
               "in to iMIS as MANAGER!sa and open ") +
           kLibrary + QStringLiteral(" to clear this warning.  ") + kLibrary +
           QStringLiteral(" will operate normally, even though you are receiving this warning.");
}

// Asked from level 8 upwards. A Yes makes CheckVersions record the host's present version and
// checksum; another answer leaves the reminder in place.
QString sanityCheckText() {
    const QString& crlf = plat::kLineBreak;
    return kLibrary + QStringLiteral(" has detected a change in iMIS version or Checksum.") + crlf +
           crlf +
           QStringLiteral(
               "New versions of iMIS and new modules can change the way iMIS works, "
               "which could") +
           crlf +
           QStringLiteral(
               " cause your alerts to fail or function incorrectly.  This notification "
               "is to remind") +
           crlf +
           QStringLiteral(
               " you to review your alerts for the impact of these changes.  It is "
               "recommended that") +
           crlf +
           QStringLiteral(" you keep this reminder in place until you have tested your alerts.") +
           crlf + crlf + QStringLiteral("Do you want to clear this reminder now?");
}

// Both arguments are plain strings, so their order matters: first the version of this copy, then
// the one read from the database.
QString newerVersionText(const QString& running, const QString& recorded) {
    const QString& crlf = plat::kLineBreak;
    return QStringLiteral("This version of ") + kProduct + QStringLiteral(" is ") + running +
           QStringLiteral(".") + crlf +
           QStringLiteral("The iMIS database indicates that version ") + recorded +
           QStringLiteral(" is also in use.") + crlf + crlf +
           QStringLiteral("Because that version is newer, this copy of ") + kProduct +
           QStringLiteral(" will not operate,") + crlf +
           QStringLiteral(
               "on the assumption that the newer version fixes bugs or adds important "
               "features.") +
           crlf + QStringLiteral("Please contact your System Manager for an upgrade.");
}

// Raises an overflow error instead of cutting the number down: 32767 passes, while 40000 would
// otherwise become -25536 and count as a level below 8.
std::int16_t toInt16(std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        throw RuntimeError::overflow();
    return static_cast<std::int16_t>(value);
}

// Lets a helper run its closing step whatever happened before, even when the row set was not
// opened.
void closeIfOpen(RowSet& rs) {
    if (rs.isOpen()) rs.close();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connection management

bool InitializeConnection(const QString& dataSource, const QString& database, const QString& userId,
                          const QString& password, std::int32_t level) {
    Procedure proc(MODULE_PROCEDURE("InitializeConnection"));
    bool result = true;
    // Stands before the release and lives to the end of the function, so failure reports of all
    // the steps below hide the new password.
    const PendingPassword pending(password);
    // The release also clears the saved login. The arguments are references, so a caller must not
    // pass the saved fields themselves; Reconnect passes copies.
    proc(100, [&] { ReleaseConnection(); });
    const bool opened = proc(110, [&] {
        // A closed connection object is kept and opened again. Only a new one needs the watch
        // here, since WatchStatements hands later changes to the existing object itself.
        if (!t.cnShared) {
            t.cnShared = plat::db::ConnectionFactory::create();
            t.cnShared->setWatch(t.watchTick, t.watchLimit);
        }
        t.cnShared->setConnectionTimeout(30);
        t.cnShared->setCommandTimeout(0);
        fromClient(
            [&] { t.cnShared->open(connectionString(dataSource, database, userId, password)); });
    });
    if (!opened) {
        result = false;
    } else {
        proc(120, [&] {
            // An opening that raised no error can still have left driver messages. The first one
            // decides: a number above zero refuses the connection, while zero or a negative number
            // lets it stand and the list is cleared.
            auto& errors = t.cnShared->errors();
            if (errors.empty()) return;
            const plat::db::DriverMessage first = errors.front();
            if (first.number > 0) {
                plat::showMessage(kLibrary, maskSecrets(first.description), plat::MsgButtons::OK,
                                  plat::MsgIcon::None, QString::number(first.number));
                result = false;
            } else {
                t.cnShared->clearErrors();
            }
        });
        // The checks below run their queries through SharedConnection, so they need the connection
        // already open. Each runs only while the result is still true, so a refused version does
        // not also bring up the message about missing objects.
        if (result) proc(130, [&] { result = CheckVersions(toInt16(level)); });
        if (result) {
            proc(140, [&] {
                result = ValidateSQLPrerequisites();
                if (!result)
                    plat::showMessage(kLibrary, missingObjectsText(), plat::MsgButtons::OK,
                                      plat::MsgIcon::Critical,
                                      QStringLiteral("Critical: missing objects"));
            });
        }
    }
    // The login is saved last, so that Reconnect works from one that got through the opening. In
    // the other case the release closes whatever was opened and leaves no login behind.
    proc(150, [&] {
        if (result) {
            t.sSavedDataSource = dataSource;
            t.sSavedDatabase = database;
            t.sSavedUserId = userId;
            t.sSavedPassword = password;
            t.lSavedLevel = level;
        } else {
            ReleaseConnection();
        }
    });
    return result;
}

Connection* SharedConnection(bool reconnect) {
    Procedure proc(MODULE_PROCEDURE("SharedConnection"));
    Connection* result = nullptr;
    // Goes by the state the connection object reports; no statement is sent to test the link.
    proc(100, [&] {
        if (t.cnShared && t.cnShared->state() == ObjectState::Open) result = t.cnShared.get();
    });
    if (result) return result;
    // During a re-opening the flag keeps this branch shut, so a loss noticed by one of the
    // start-up checks leads straight to the message and null.
    if (reconnect && !t.bReconnecting) {
        proc(110, [&] { Reconnect(); });
        // Reconnect returns nothing, so the state is tested afresh. Passing false limits the call
        // to one attempt: if the connection is still not open, the inner call shows the message
        // and gives null.
        return SharedConnection(false);
    }
    proc(120, [&] { plat::showMessage(kLibrary, kLostConnection); });
    return nullptr;
}

// For callers that must not set off a re-opening or a message: null simply means that no
// connection is open now. The pointer stays owned by the module state.
Connection* OpenSharedConnection() {
    return t.cnShared && t.cnShared->state() == ObjectState::Open ? t.cnShared.get() : nullptr;
}

void Reconnect() {
    Procedure proc(MODULE_PROCEDURE("Reconnect"));
    // Copies, not references: the release below empties these fields before the login is used
    // again.
    const QString dataSource = t.sSavedDataSource;
    const QString database = t.sSavedDatabase;
    const QString userId = t.sSavedUserId;
    const QString password = t.sSavedPassword;
    const std::int32_t level = t.lSavedLevel;
    // The earlier value is put back at the end instead of false, so an inner call would not lift
    // the guard of an outer one.
    const bool wasReconnecting = t.bReconnecting;
    t.bReconnecting = true;
    // The saved password is about to be cleared; keep it hidden in the release's reports.
    const PendingPassword pending(password);
    proc(100, [&] { ReleaseConnection(); });
    proc(110, [&] { InitializeConnection(dataSource, database, userId, password, level); });
    t.bReconnecting = wasReconnecting;
}

// Closes the connection but keeps its object, which InitializeConnection can open again with its
// watch still set.
bool ReleaseConnection() {
    Procedure proc(MODULE_PROCEDURE("ReleaseConnection"));
    proc(100, [&] {
        // Tests for not closed instead of open, so a connection in some state between the two is
        // closed as well.
        if (t.cnShared && t.cnShared->state() != ObjectState::Closed)
            fromClient([&] { t.cnShared->close(); });
    });
    // Runs even when the close failed, so the login is forgotten in either case.
    t.sSavedDataSource.clear();
    t.sSavedDatabase.clear();
    t.sSavedUserId.clear();
    t.sSavedPassword.clear();
    t.lSavedLevel = 0;
    return true;
}

// Goes through all the checks without stopping at the first failure. A step that fails counts
// against the database just like a wrong answer, so true means that each question was asked and
// answered as expected.
bool ValidateSQLPrerequisites() {
    Procedure proc(MODULE_PROCEDURE("ValidateSQLPrerequisites"));
    bool result = true;
    const bool serverChecked = proc(100, [&] {
        const QStringList info = FetchStrings(QStringLiteral("exec dbo.sp_server_info 1"));
        // The product name is read from the third column. A shorter list, such as the single empty
        // string FetchStrings begins with, raises an error here instead of being indexed past its
        // end.
        if (info.size() < 3) throw RuntimeError(9, QStringLiteral("Subscript out of range"));
        if (info[2] != kServerProduct) result = false;
    });
    if (!serverChecked) result = false;
    // Type U is a user table and P a stored procedure. A name added here must be in lower case,
    // because the query lowers the stored name before comparing.
    const char* const checks[][2] = {{"U", "tkiv_alertdefinitions"},
                                     {"U", "tkiv_alertoutput"},
                                     {"P", "pkiv_writesystemparams"},
                                     {"P", "pkiv_calculate_fixed_text"}};
    int line = 110;
    for (const auto& check : checks) {
        const QString sql =
            QStringLiteral(
                "select count(*) from dbo.sysobjects where uid = 1 and type = '%1' and "
                "lower(name) = '%2'")
                .arg(QLatin1String(check[0]), QLatin1String(check[1]));
        const bool ran = proc(line, [&] {
            // Exactly one match is required. A failed NumericQuery returns 0 and so counts as a
            // missing object.
            if (NumericQuery(sql) != 1) result = false;
        });
        if (!ran) result = false;
        // Gives each object its own step number in a report: 110, 120, 130 and 140.
        line += 10;
    }
    return result;
}

void CalculateAuthID(const QString& userId, const QString& database) {
    // The comparison is case-sensitive, so only the lower-case spelling takes this way out.
    if (userId == QLatin1String("sa")) {
        t.sAuthID = QStringLiteral("dbo");
        return;
    }
    // The ending _i is outermost and has to go first. With database db, the user abc_db_i becomes
    // abc_db and then abc; a name without these endings stays whole.
    const QString withoutI = RemoveRight(userId, QStringLiteral("_i"));
    t.sAuthID = RemoveRight(withoutI, QStringLiteral("_") + database);
}

QString RemoveRight(const QString& text, const QString& suffix) {
    // An empty suffix or one longer than the text changes nothing. A suffix equal to the whole
    // text passes this test and leaves an empty string.
    if (suffix.isEmpty() || suffix.size() > text.size()) return text;
    if (text.endsWith(suffix, Qt::CaseSensitive)) return text.left(text.size() - suffix.size());
    return text;
}

// Empty until CalculateAuthID has run on this thread.
QString sAuthID() {
    return t.sAuthID;
}

// ---------------------------------------------------------------------------------------------
// Query helpers

std::int32_t NumericQuery(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("NumericQuery"));
    // Also the answer when a step fails, so a caller cannot tell a failure from a real zero.
    std::int32_t result = 0;
    Connection* cn = nullptr;
    RowSet rs;
    // The result is not tested here: a null connection makes require fail the next step.
    proc(100, [&] { cn = SharedConnection(true); });
    proc(110, [&] {
        Connection& c = require(cn);
        fromClient([&] { rs.open(sql, c); });
    });
    proc(120, [&] { rs.moveFirst(); });
    proc(130, [&] { result = rs.value(0).toInt32(); });
    // A separate step, so the row set is closed even after the value could not be read.
    proc(140, [&] { closeIfOpen(rs); });
    return result;
}

bool Exec_SQL_No_Return(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("Exec_SQL_No_Return"));
    Connection* cn = nullptr;
    // The second step is skipped when the first one failed. A null connection does reach it and
    // fails there through require, so true means that the statement ran.
    return proc(100, [&] { cn = SharedConnection(true); }) && proc(110, [&] {
               Connection& c = require(cn);
               fromClient([&] { c.execute(sql, CommandOptions::Unspecified); });
           });
}

QString Exec_SQL_SP_String(const QString& sql, const QString& objectName) {
    Procedure proc(MODULE_PROCEDURE("Exec_SQL_SP_String"), Procedure::Style::NoSource);
    // Stays empty when the object does not exist, when there is no row and when a step fails; the
    // caller sees no difference.
    QString result;
    Connection* cn = nullptr;
    RowSet rs;
    proc(100, [&] { cn = SharedConnection(true); });
    const QString batch = ExistenceGuarded(sql, objectName);
    proc(110, [&] {
        Connection& c = require(cn);
        rs = fromClient([&] { return c.execute(batch, CommandOptions::Text); });
    });
    proc(120, [&] {
        // The guard around the batch may skip the statement altogether, and then there may be no
        // open row set to read.
        if (rs.isOpen() && !rs.eof()) result = TrimBlanks(rs.value(0).textOrEmpty());
    });
    proc(130, [&] { closeIfOpen(rs); });
    return result;
}

// Wraps a statement so that it is skipped without an error when no object has this name. The name
// becomes a literal, but sql is inserted as it stands and must already be complete, with its own
// values written as literals.
QString ExistenceGuarded(const QString& sql, const QString& objectName) {
    return QStringLiteral("if exists (select 1 from sys.objects where name = ") +
           SqlText(objectName) + QStringLiteral(") begin ") + sql + QStringLiteral(" end");
}

// The arguments are passed by position, so the id must stay ahead of authId. Both are turned into
// literals here; callers pass the plain text.
QString OverviewStatement(const QString& id, const QString& authId) {
    return QStringLiteral("exec dbo.") + kOverviewProcedure + QLatin1Char(' ') + SqlText(id) +
           QStringLiteral(", ") + SqlText(authId);
}

QStringList FetchStrings(const QString& sql) {
    Procedure proc(MODULE_PROCEDURE("FetchStrings"));
    // One empty element, so that the list is not empty if the opening fails.
    QStringList result{QString()};
    Connection* cn = nullptr;
    RowSet rs;
    proc(100, [&] { cn = SharedConnection(true); });
    proc(110, [&] {
        Connection& c = require(cn);
        fromClient([&] { rs.open(sql, c); });
    });
    proc(120, [&] {
        // Filled aside and assigned at the end, so a failure halfway keeps the earlier list. A
        // query without rows therefore gives one empty string for each column.
        QStringList columns;
        for (int i = 0; i < rs.fieldCount(); ++i) columns.append(QString());
        result = columns;
    });
    bool hasRow = false;
    proc(130, [&] {
        hasRow = !rs.eof();
        if (hasRow) rs.moveFirst();
    });
    if (hasRow) {
        // Each column is a step of its own: one that cannot be read stays empty and the following
        // ones are still filled.
        for (int i = 0; i < result.size(); ++i)
            proc(140, [&] { result[i] = TrimBlanks(rs.value(i).toText()); });
    }
    proc(150, [&] { closeIfOpen(rs); });
    return result;
}

namespace {

// Serves both public forms: a null values pointer opens the text as it is, otherwise the values
// are bound to it. After a failure or a cancellation the returned row set may not be open, so
// callers have to test it.
RowSet fetchRS(const QString& sql, const std::vector<QString>* values, bool* cancelled) {
    Procedure proc(MODULE_PROCEDURE("FetchRS"));
    Connection* cn = nullptr;
    RowSet rs;
    // Cleared before the first step, so a true left from an earlier call cannot be taken for this
    // one's.
    if (cancelled) *cancelled = false;
    proc(100, [&] { cn = SharedConnection(true); });
    proc(110, [&] {
        Connection& c = require(cn);
        // The try stands outside fromClient, which rebuilds the error but keeps its number. A
        // cancellation swallowed here lets the step succeed, so nothing is reported; a caller that
        // passed no flag gets it reported like other errors.
        try {
            fromClient([&] {
                if (values)
                    rs = c.executeBound(sql, *values);
                else
                    rs.open(sql, c);
            });
        } catch (const RuntimeError& e) {
            // A cancellation was asked for (or the time limit set) by the caller, who tells.
            if (!cancelled || e.number() != plat::db::kOperationCancelled) throw;
            *cancelled = true;
        }
    });
    return rs;
}

}  // namespace

RowSet FetchRS(const QString& sql, bool* cancelled) {
    return fetchRS(sql, nullptr, cancelled);
}

RowSet FetchRS(const QString& sql, const std::vector<QString>& values, bool* cancelled) {
    return fetchRS(sql, &values, cancelled);
}

void WatchStatements(std::function<void()> tick, int timeLimitSeconds) {
    // Kept in the state as well as handed on, because the connection may not exist yet;
    // InitializeConnection gives it to the object it creates.
    t.watchTick = std::move(tick);
    t.watchLimit = std::max(timeLimitSeconds, 0);
    if (t.cnShared) t.cnShared->setWatch(t.watchTick, t.watchLimit);
}

void CancelStatement() {
    // Reaches the calling thread's own connection; without one the call does nothing.
    if (t.cnShared) t.cnShared->cancel();
}

// ---------------------------------------------------------------------------------------------
// System parameters and version checks

void ReloadSystemParams() {
    Procedure proc(MODULE_PROCEDURE("ReloadSystemParams"));
    Connection* cn = nullptr;
    RowSet rs;
    proc(100, [&] { cn = SharedConnection(true); });
    const bool opened = proc(110, [&] {
        Connection& c = require(cn);
        fromClient([&] {
            rs.open(QStringLiteral("select ParameterName, ShortValue from dbo.System_Params "
                                   "order by ParameterName"),
                    c);
        });
    });
    // An empty table is not a failure and does not come here. After a failed opening the flag
    // stays down, so the next look-up tries the load again.
    if (!opened) {
        plat::showMessage(kLibrary, QStringLiteral("Error fetching System_Params"),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
        t.bSysParamsLoaded = false;
        return;
    }
    // One row more than the count: for three parameters four rows are made, and the fourth stays
    // empty. SysParamsValue relies on this when it starts two below the size.
    proc(120, [&] { t.asSysParams.assign(static_cast<size_t>(rs.recordCount()) + 1, {}); });
    size_t row = 0;
    // Fills at most the counted rows, and stops earlier if the row set ends first.
    while (row + 1 < t.asSysParams.size() && !rs.eof()) {
        // The name and its upper-case key are set together, apart from the value, so an unreadable
        // value still leaves a row that can be found, with empty text.
        proc(130, [&] {
            t.asSysParams[row][0] = rs.value(0).toText();
            t.asSysParams[row][2] = t.asSysParams[row][0].toUpper();
        });
        proc(140, [&] { t.asSysParams[row][1] = rs.value(1).toText(); });
        // Staying on the same record would fill the remaining rows with copies of it.
        if (!proc(150, [&] { rs.moveNext(); })) break;
        ++row;
    }
    proc(160, [&] { rs.close(); });
    t.bSysParamsLoaded = true;
}

// The default is returned for a name without a row, while a parameter stored with an empty value
// gives that empty value. The first look-up on a thread loads the whole table and later ones read
// from memory.
QString SysParamsValue(const QString& name, const QString& defaultValue) {
    Procedure proc(MODULE_PROCEDURE("SysParamsValue"));
    QString result = defaultValue;
    proc(100, [&] {
        if (!t.bSysParamsLoaded) ReloadSystemParams();
    });
    proc(110, [&] {
        // Upper case on both sides makes the look-up ignore case. It runs from the end, so if two
        // names differ only in case the later row wins.
        const QString wanted = name.toUpper();
        // The last row is the empty one past the load; the search starts above it.
        for (auto row = static_cast<std::ptrdiff_t>(t.asSysParams.size()) - 2; row >= 0; --row) {
            const auto& cells = t.asSysParams[static_cast<size_t>(row)];
            if (cells[2] == wanted) {
                result = cells[1];
                break;
            }
        }
    });
    return result;
}

void WriteSysParams(const QString& name, const QString& value) {
    Procedure proc(MODULE_PROCEDURE("WriteSysParams"));
    // Both texts become literals before they are joined to the call.
    const QString sql = QStringLiteral("exec dbo.pkiv_WriteSystemParams ") + SqlText(name) +
                        QStringLiteral(", ") + SqlText(value);
    proc(100, [&] {
        Connection& cn = require(SharedConnection(true));
        fromClient([&] { cn.execute(sql, CommandOptions::Unspecified); });
    });
    // Not tied to the success of the write: the cache is read back from the database, so a value
    // that was not stored does not appear in it.
    proc(110, [&] { ReloadSystemParams(); });
}

// Costs no query by itself; the reload happens at the next SysParamsValue.
void InvalidateSysParams() {
    t.bSysParamsLoaded = false;
}

QString VersionText(int major, int minor, int revision) {
    // Pads by adding zeros in front and cutting from the right: 9, 3, 12 gives 003 cut to 03 and
    // 00012 cut to 012, so 9.03.012. The fixed widths let CheckVersions compare minor and revision
    // numbers as text. A minor above 99 or a revision above 999 would lose its leading digits.
    return QString::number(major) + QStringLiteral(".") +
           (QStringLiteral("00") + QString::number(minor)).right(2) + QStringLiteral(".") +
           (QStringLiteral("000") + QString::number(revision)).right(3);
}

QString LibraryVersionText() {
    return VersionText(kVersionMajor, kVersionMinor, kVersionRevision);
}

// Returns false in one case, when a newer version is recorded. The host check in the first step
// can show a message or write parameters, but does not change the result.
bool CheckVersions(std::int16_t level) {
    Procedure proc(MODULE_PROCEDURE("CheckVersions"));
    bool result = true;
    // The two defaults differ on purpose of the comparison: if a value is absent on both sides
    // they are unequal, so the reminder still appears.
    const QString missingKiv = QStringLiteral("missing-kiv");
    const QString missingImis = QStringLiteral("missing-imis");
    const QString imisVersionKey = QStringLiteral("PEVO.KIV.Imis_Version");
    const QString imisChecksumKey = QStringLiteral("PEVO.KIV.Imis_Checksum");
    const QString hostVersionKey = QStringLiteral("System_Control.Version");
    const QString hostChecksumKey = QStringLiteral("System_Control.Checksum");
    const QString versionKey = QStringLiteral("PEVO.KIV.Version");

    proc(100, [&] {
        // All four values are looked up, in this order, before any comparison.
        const QString acknowledgedVersion = SysParamsValue(imisVersionKey, missingKiv);
        const QString hostVersion = SysParamsValue(hostVersionKey, missingImis);
        const QString acknowledgedChecksum = SysParamsValue(imisChecksumKey, missingKiv);
        const QString hostChecksum = SysParamsValue(hostChecksumKey, missingImis);
        if (acknowledgedVersion == hostVersion && acknowledgedChecksum == hostChecksum) return;
        if (level < 8) {
            plat::showMessage(kLibrary, nonCriticalReminderText(), plat::MsgButtons::OK,
                              plat::MsgIcon::None, QStringLiteral("Non-critical warning"));
            return;
        }
        const plat::MsgAnswer answer =
            plat::showMessage(kLibrary, sanityCheckText(), plat::MsgButtons::YesNo,
                              plat::MsgIcon::None, QStringLiteral("Sanity Check"));
        // Nothing is recorded without a Yes, so the same difference brings the question back at
        // the next check.
        if (answer != plat::MsgAnswer::Yes) return;
        // Copies the host's values over the acknowledged ones, which makes the next comparison
        // equal and ends the reminder.
        WriteSysParams(imisVersionKey, SysParamsValue(hostVersionKey, missingImis));
        WriteSysParams(imisChecksumKey, SysParamsValue(hostChecksumKey, missingImis));
    });

    // Stands in when no version is recorded. A running version such as 1.00.000 sorts above it and
    // is then written as the first record.
    QString recorded = QStringLiteral("0.00.000");
    proc(110, [&] { recorded = SysParamsValue(versionKey, recorded); });
    const QString running = LibraryVersionText();
    // Ordinal comparison, character code by character code: 10.00.000 sorts below 9.00.000.
    const int order = QString::compare(running, recorded, Qt::CaseSensitive);
    if (order < 0) {
        // The refusal below does not depend on this step, so it holds even if the message cannot
        // be shown.
        proc(120, [&] {
            plat::showMessage(kLibrary, newerVersionText(running, recorded), plat::MsgButtons::OK,
                              plat::MsgIcon::None, QStringLiteral("Newer version in use"));
        });
        return false;
    }
    // An equal version needs no write, so an ordinary start leaves the record untouched.
    if (order > 0) proc(130, [&] { WriteSysParams(versionKey, running); });
    return result;
}

// ---------------------------------------------------------------------------------------------

QString SqlText(const QString& text) {
    // Text that this module joins into a statement as a value goes through here, so the rules for
    // writing a literal stay in one place.
    return plat::LiteralFilling::literal(text);
}

void ResetModuleState() {
    // Replaces the calling thread's state as a whole, which also destroys its connection object
    // and drops the statement watch. Connection pointers handed out earlier on this thread are no
    // longer valid afterwards.
    t = ModuleState{};
}

QString TrimBlanks(const QString& text) {
    // Strips the space character alone; tabs and line breaks stay. For two spaces, a b and one
    // space, start stops at 2 and end at 5, which keeps the three characters between. In a text of
    // nothing but spaces start meets end and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' ')) ++start;
    while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

}  // namespace modSubroutines
