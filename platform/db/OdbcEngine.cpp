#include "OdbcEngine.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "../RuntimeError.h"
#include "OdbcBoundValue.h"
#include "OdbcCells.h"
#include "OdbcHandles.h"
#include "OdbcPreparedStatements.h"
#include "TdsServer.h"

namespace plat::db {
namespace {

constexpr long kStatementError = -2147217900;  // 0x80040E14
constexpr long kConnectError = -2147467259;    // 0x80004005
constexpr const char* kDefaultDriver = "FreeTDS";
constexpr int kProbeTimeout = 10;  // seconds the link check waits for the server
constexpr std::chrono::milliseconds kTickInterval{100};
constexpr SQLSMALLINT kDiagServerLine = -1234;  // SQL_DIAG_SS_LINE
constexpr size_t kPreparedLimit = 4096;         // statements kept prepared per connection

const SQLWCHAR* wide(const QString& s) {
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

// A value inside an ODBC connection string; braced (as ODBC allows) only when a ";" or brace
// in it would otherwise end or confuse it, since some drivers do not understand braces.
bool needsBraces(const QString& value) {
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
           value.contains(QLatin1Char('}')) || value.trimmed() != value;
}

QString braced(const QString& value) {
    if (!needsBraces(value)) return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// Appends `value` as braced() writes it, character by character, so that no temporary string
// holds a copy of it; `text` must have room reserved for twice its length and two braces.
void appendBraced(QString& text, const QString& value) {
    const bool braces = needsBraces(value);
    if (braces) text += QLatin1Char('{');
    for (const QChar c : value) {
        text += c;
        if (braces && c == QLatin1Char('}')) text += c;
    }
    if (braces) text += QLatin1Char('}');
}

// Whether a driver (a name in odbcinst.ini or a library's path) is FreeTDS's.
bool isFreeTds(const QString& driver) {
    return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The driver's diagnostics of a call; informational ones carry number 0.
void collect(SQLSMALLINT type, SQLHANDLE handle, bool error, std::vector<DriverMessage>& out) {
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text,
                                            static_cast<SQLSMALLINT>(std::size(text)), &length);
        if (!succeeded(rc)) break;
        DriverMessage m;
        m.sqlState = fromWide(state, 5);
        m.description = fromWide(text, std::min<qsizetype>(length, std::size(text) - 1));
        m.nativeNumber = native;
        // SQL Server's line of the batch, which FreeTDS passes on as SQL Server's own driver does.
        SQLUSMALLINT line = 0;
        if (SQLGetDiagFieldW(type, handle, i, kDiagServerLine, &line, SQL_IS_USMALLINT, nullptr) ==
            SQL_SUCCESS)
            m.line = line;
        // An error keeps the server's number; one without a number of its own gets the
        // provider's general failure so that it still counts as an error.
        m.number = error ? (native > 0 ? native : kConnectError) : 0;
        out.push_back(std::move(m));
    }
}

// The locale the driver manager converts through for drivers without wide functions.
void ensureUtf8Ctype() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

struct OdbcEngine::Handles {
    // Declared in the order they go: statements before their connection, the connection before
    // its environment.
    EnvironmentHandle env;
    ConnectionHandle dbc;
    bool connected = false;
    bool dead = false;
    int commandTimeout = 0;
    int timeLimit = 0;  // the watch's limit; 0 none
    std::function<void()> tick;
    // The statement being executed, guarded so that a cancel from the watching thread never
    // reaches a statement handle being freed; and whether a cancel was asked for this batch.
    std::mutex runningLock;
    SQLHSTMT running = SQL_NULL_HSTMT;
    std::atomic<bool> cancelRequested{false};
    // Statements prepared for texts run with parameters.
    OdbcPreparedStatements prepared{kPreparedLimit};

    // A new statement on the connection; raises with the driver's message when there is none.
    StatementHandle newStatement(std::vector<DriverMessage>& messages) {
        StatementHandle stmt;
        if (!allocate(dbc.get(), stmt)) {
            collect(SQL_HANDLE_DBC, dbc.get(), true, messages);
            checkDead(messages, SQL_NULL_HSTMT);
            throw RuntimeError(kStatementError,
                               messages.empty()
                                   ? QStringLiteral("The statement could not be prepared.")
                                   : messages.back().description);
        }
        return stmt;
    }

    // The statement kept prepared for `sql`, prepared now when there is none; a text that does
    // not prepare is not kept and raises with the driver's message.
    SQLHSTMT preparedFor(const QString& sql, std::vector<DriverMessage>& messages) {
        if (const SQLHSTMT kept = prepared.find(sql)) return kept;
        StatementHandle stmt = newStatement(messages);
        const SQLRETURN rc = SQLPrepareW(stmt.get(), const_cast<SQLWCHAR*>(wide(sql)),
                                         static_cast<SQLINTEGER>(sql.size()));
        if (!succeeded(rc)) {
            const size_t before = messages.size();
            collect(SQL_HANDLE_STMT, stmt.get(), true, messages);
            stmt.reset();
            checkDead(messages, SQL_NULL_HSTMT);
            QString text = QStringLiteral("The statement could not be prepared.");
            for (size_t i = before; i < messages.size(); ++i)
                if (messages[i].number != 0) {
                    text = messages[i].description;
                    break;
                }
            throw RuntimeError(kStatementError, text);
        }
        return prepared.keep(sql, std::move(stmt));
    }

    void release() {
        prepared.clear();
        if (dbc && connected) SQLDisconnect(dbc.get());
        dbc.reset();
        env.reset();
        connected = false;
    }

    // The driver of the driver manager's data source `name` (unixODBC gives the data source's
    // Driver setting as its description), or nothing when there is no such data source.
    std::optional<QString> dataSourceDriver(const QString& name) const {
        SQLWCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
        SQLWCHAR description[512];
        SQLSMALLINT dsnLength = 0, descriptionLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (succeeded(SQLDataSourcesW(env.get(), direction, dsn, SQL_MAX_DSN_LENGTH + 1,
                                         &dsnLength, description, 512, &descriptionLength))) {
            direction = SQL_FETCH_NEXT;
            if (fromWide(dsn, dsnLength).compare(name, Qt::CaseInsensitive) == 0)
                return fromWide(description, std::min<qsizetype>(descriptionLength, 511));
        }
        return std::nullopt;
    }

    // After a failed call: whether the link to the server is gone. The driver may say so (the
    // connection-dead attribute, a state of class 08); when it does not, a trivial statement
    // decides, since drivers differ in what they report for a server that went away or was
    // restarted (PostgreSQL's reports an administrator shutdown, then "no connection to the
    // server" in a general state). `failed` is the statement that failed, if any: its pending
    // results are dropped first, so that the probe does not find the connection busy.
    void checkDead(const std::vector<DriverMessage>& messages, SQLHSTMT failed) {
        if (dead) return;
        SQLUINTEGER state = SQL_CD_FALSE;
        if (succeeded(
                SQLGetConnectAttrW(dbc.get(), SQL_ATTR_CONNECTION_DEAD, &state, 0, nullptr)) &&
            state == SQL_CD_TRUE)
            dead = true;
        for (const auto& m : messages)
            if (m.sqlState.startsWith(QLatin1String("08"))) dead = true;
        if (dead) return;
        if (failed != SQL_NULL_HSTMT) SQLFreeStmt(failed, SQL_CLOSE);
        dead = !answers();
    }

    // Whether the server still answers a trivial statement on this connection.
    bool answers() const {
        StatementHandle probe;
        if (!allocate(dbc.get(), probe)) return false;
        SQLSetStmtAttrW(probe.get(), SQL_ATTR_QUERY_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kProbeTimeout)), 0);
        const QString sql = QStringLiteral("select 1");
        const SQLRETURN rc = SQLExecDirectW(probe.get(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
        bool alive = succeeded(rc) || rc == SQL_NO_DATA;
        if (!alive) {
            // A refusal for the state of a transaction still comes from a server that is there.
            std::vector<DriverMessage> refusal;
            collect(SQL_HANDLE_STMT, probe.get(), true, refusal);
            for (const auto& m : refusal)
                if (m.sqlState.startsWith(QLatin1String("25"))) alive = true;
        }
        return alive;
    }
};

OdbcEngine::OdbcEngine() : h_(std::make_unique<Handles>()) {}

OdbcEngine::~OdbcEngine() {
    h_->release();
}

void OdbcEngine::open(const ConnectionString& settings, int connectionTimeout, int commandTimeout,
                      std::vector<DriverMessage>& messages) {
    ensureUtf8Ctype();
    h_->release();
    h_->dead = false;
    h_->commandTimeout = commandTimeout;
    auto fail = [&](const QString& fallback) {
        const QString text =
            messages.empty() ? fallback : reasonsFirst(messages).front().description;
        h_->release();
        throw RuntimeError(kConnectError, text);
    };
    if (!allocate(SQL_NULL_HANDLE, h_->env) ||
        !succeeded(SQLSetEnvAttr(h_->env.get(), SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !allocate(h_->env.get(), h_->dbc))
        fail(QStringLiteral("The ODBC driver manager could not be initialised."));
    SQLSetConnectAttrW(
        h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(std::max(connectionTimeout, 0))), 0);

    const QString dataSource = settings.value(QStringLiteral("Data Source")).trimmed();
    const QString database = settings.value(QStringLiteral("Initial Catalog"));
    // The login's encryption level, when it sets one (ConnectionString::forLogin).
    const QString level = tdsEncryptionLevel(settings.value(QStringLiteral("Encryption")));
    if (level.isEmpty() && !settings.value(QStringLiteral("Encryption")).trimmed().isEmpty())
        fail(QStringLiteral("The encryption setting \"%1\" is none of require, request, off.")
                 .arg(settings.value(QStringLiteral("Encryption")).trimmed()));
    QString odbc;
    if (const auto dsnDriver =
            dataSource.isEmpty() ? std::nullopt : h_->dataSourceDriver(dataSource)) {
        // The data source's own settings apply; a level the login sets overrides its
        // encryption (FreeTDS reads the connection string after the data source).
        odbc = QStringLiteral("DSN=") + braced(dataSource);
        if (isFreeTds(*dsnDriver) && !level.isEmpty())
            odbc += QStringLiteral(";Encryption=") + level;
    } else {
        const QByteArray configured = qgetenv("KIV_ODBC_DRIVER");
        const QString driver = configured.isEmpty() ? QString::fromLatin1(kDefaultDriver)
                                                    : QString::fromLocal8Bit(configured);
        odbc = QStringLiteral("DRIVER=") + braced(driver) + QLatin1Char(';');
        if (isFreeTds(driver)) {
            odbc += tdsServerSettings(dataSource, FreeTdsConf::read(FreeTdsConf::path()), level);
            // FreeTDS finds the protocol version with the server ("auto") unless the
            // deployment names one (7.2 for SQL Server 2005, 7.4 for 2012 and later) in
            // KIV_TDS_VERSION. (Its "Timeout" key is the query time-out, not the login one.)
            const QByteArray tdsVersion = qgetenv("KIV_TDS_VERSION").trimmed();
            if (!tdsVersion.isEmpty())
                odbc += QStringLiteral(";TDS_Version=") + braced(QString::fromLatin1(tdsVersion));
        } else {
            odbc += QStringLiteral("Server=") + braced(dataSource);
        }
    }
    if (!database.isEmpty()) odbc += QStringLiteral(";Database=") + braced(database);
    const QString user = settings.value(QStringLiteral("User ID"));
    if (!user.isEmpty()) odbc += QStringLiteral(";UID=") + braced(user);
    odbc += QStringLiteral(";APP=KIV");

    // The password goes only into the one buffer the driver reads, which is wiped after the
    // call: reserved up front, so that no reallocation leaves a copy behind, and filled
    // character by character, so that no temporary holds one. (The caller's QString of the
    // password shares its characters with the caller's connection settings; writing to it here
    // would detach a copy and wipe that, so it is left to its owner.)
    const QString password = settings.value(QStringLiteral("Password"));
    const QString passwordKey = QStringLiteral(";PWD=");
    QString withPassword;
    withPassword.reserve(odbc.size() + passwordKey.size() + 2 * password.size() + 2);
    withPassword += odbc;
    if (!password.isEmpty()) {
        withPassword += passwordKey;
        appendBraced(withPassword, password);
    }
    const SQLRETURN rc =
        SQLDriverConnectW(h_->dbc.get(), nullptr, const_cast<SQLWCHAR*>(wide(withPassword)),
                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    withPassword.fill(QLatin1Char(' '));
    collect(SQL_HANDLE_DBC, h_->dbc.get(), !succeeded(rc), messages);
    if (!succeeded(rc))
        fail(QStringLiteral("Could not connect to the data source \"%1\".").arg(dataSource));
    h_->connected = true;
}

void OdbcEngine::close() {
    h_->release();
}

bool OdbcEngine::isOpen() const {
    return h_->connected && !h_->dead;
}

template <typename Body>
auto OdbcEngine::watched(Body&& body) -> decltype(body()) {
    h_->cancelRequested = false;
    if (!h_->tick) return body();
    // The worker touches only this engine's handles and the caller's message list, which the
    // caller leaves alone until the batch is over.
    auto done = std::async(std::launch::async, std::forward<Body>(body));
    while (done.wait_for(kTickInterval) != std::future_status::ready) {
        try {
            h_->tick();
        } catch (...) {
            cancel();
            done.wait();
            throw;
        }
    }
    return done.get();
}

RowSet OdbcEngine::execute(const QString& sql, std::vector<DriverMessage>& messages) {
    return watched([&] { return run(sql, nullptr, messages, nullptr); });
}

RowSet OdbcEngine::executeBound(const QString& sql, const std::vector<QString>& parameters,
                                std::vector<DriverMessage>& messages) {
    return watched([&] { return run(sql, &parameters, messages, nullptr); });
}

std::vector<StatementResult> OdbcEngine::executeAll(const QString& sql,
                                                    std::vector<DriverMessage>& messages) {
    return watched([&] {
        std::vector<StatementResult> results;
        run(sql, nullptr, messages, &results);
        return results;
    });
}

void OdbcEngine::executeStreamed(const QString& sql, ResultSink& sink,
                                 std::vector<DriverMessage>& messages) {
    watched([&] { return run(sql, nullptr, messages, nullptr, &sink); });
}

RowSet OdbcEngine::run(const QString& sql, const std::vector<QString>* parameters,
                       std::vector<DriverMessage>& messages, std::vector<StatementResult>* all,
                       ResultSink* sink) {
    const bool kept = parameters != nullptr;
    // The batch's own statement; a kept one belongs to the cache.
    StatementHandle own;
    if (!kept) own = h_->newStatement(messages);
    const SQLHSTMT stmt = kept ? h_->preparedFor(sql, messages) : own.get();
    // Once the batch is over, a kept statement is closed and its values let go; any other is
    // freed. Either only once no cancel can reach it.
    struct FreeStatement {
        SQLHSTMT s;
        StatementHandle& own;
        Handles& h;
        ~FreeStatement() {
            const std::lock_guard lock(h.runningLock);
            h.running = SQL_NULL_HSTMT;
            if (own) {
                own.reset();
            } else if (h.dbc) {
                SQLFreeStmt(s, SQL_CLOSE);
                SQLFreeStmt(s, SQL_RESET_PARAMS);
            }
        }
    } freeStatement{stmt, own, *h_};
    {
        const std::lock_guard lock(h_->runningLock);
        h_->running = stmt;
    }
    int timeout = std::max(h_->commandTimeout, 0);
    const bool limited = h_->timeLimit > 0 && (timeout == 0 || h_->timeLimit < timeout);
    if (limited) timeout = h_->timeLimit;
    SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);

    auto check = [&](SQLRETURN rc) {
        if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return;
        const size_t before = messages.size();
        collect(SQL_HANDLE_STMT, stmt, rc == SQL_ERROR || rc == SQL_INVALID_HANDLE, messages);
        if (rc == SQL_SUCCESS_WITH_INFO) return;
        h_->checkDead(messages, stmt);
        QString text = QStringLiteral("The statement failed.");
        // By cancel() (drivers differ in the state they report for it) or by the watch's limit.
        bool stopped = h_->cancelRequested;
        for (size_t i = before; i < messages.size(); ++i)
            if (messages[i].number != 0) {
                text = messages[i].description;
                // HY008 cancelled, HYT00 timed out; PostgreSQL's driver passes on the
                // server's 57014 for both.
                const QString& state = messages[i].sqlState;
                stopped = stopped || state == QLatin1String("HY008") ||
                          ((state == QLatin1String("HYT00") || state == QLatin1String("57014")) &&
                           limited);
                break;
            }
        throw RuntimeError(stopped ? kOperationCancelled : kStatementError, text);
    };
    // A cancel that came before the statement existed still stops the batch.
    auto stopIfCancelled = [&] {
        if (h_->cancelRequested)
            throw RuntimeError(kOperationCancelled, QStringLiteral("Operation cancelled"));
    };

    stopIfCancelled();
    std::vector<BoundValue> values;
    if (kept) {
        values.reserve(parameters->size());
        for (const QString& p : *parameters) values.emplace_back(p);
        for (size_t k = 0; k < values.size(); ++k) {
            BoundValue& v = values[k];
            check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, v.cType,
                                   v.sqlType, v.columnSize, 0, v.data(), v.length, &v.length));
        }
        check(SQLExecute(stmt));
    } else {
        check(SQLExecDirectW(stmt, const_cast<SQLWCHAR*>(wide(sql)),
                             static_cast<SQLINTEGER>(sql.size())));
    }
    std::optional<RowSet> result;
    for (;;) {
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt, &columns));
        if (columns > 0 && (!result || all || sink)) {
            OdbcColumns described(stmt, columns, check);
            if (sink) sink->columns(described.names);
            std::vector<std::vector<Value>> rows;
            std::vector<Value> row;
            long long fetchedRows = 0;
            SQLRETURN fetched;
            while ((fetched = SQLFetch(stmt)) != SQL_NO_DATA) {
                check(fetched);
                ++fetchedRows;
                readOdbcRow(stmt, described, sink != nullptr, row, check);
                if (sink)
                    sink->row(row);
                else
                    rows.push_back(std::move(row));
            }
            if (sink)
                sink->endRows(fetchedRows);
            else if (all)
                all->push_back({RowSet(std::move(described.names), std::move(rows)), -1});
            else
                result.emplace(std::move(described.names), std::move(rows));
        } else if ((all || sink) && columns == 0) {
            SQLLEN count = -1;
            if (succeeded(SQLRowCount(stmt, &count)) && count >= 0) {
                if (sink)
                    sink->rowsAffected(static_cast<long long>(count));
                else
                    all->push_back({RowSet(), static_cast<long long>(count)});
            }
        }
        // Later statements of the batch run too; execute passes over their results.
        stopIfCancelled();
        const SQLRETURN more = SQLMoreResults(stmt);
        if (more == SQL_NO_DATA) break;
        check(more);
    }
    return result ? std::move(*result) : RowSet();
}

void OdbcEngine::setWatch(std::function<void()> tick, int timeLimitSeconds) {
    h_->tick = std::move(tick);
    h_->timeLimit = std::max(timeLimitSeconds, 0);
}

void OdbcEngine::cancel() {
    h_->cancelRequested = true;
    const std::lock_guard lock(h_->runningLock);
    if (h_->running != SQL_NULL_HSTMT) SQLCancel(h_->running);
}

}  // namespace plat::db
