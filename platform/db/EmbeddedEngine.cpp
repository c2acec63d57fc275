#include "EmbeddedEngine.h"

#include <QFileInfo>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "../RuntimeError.h"
#include "embedded/BatchRunner.h"
#include "embedded/DatabaseFile.h"
#include "embedded/EngineErrors.h"
#include "embedded/LogOwner.h"
#include "embedded/Session.h"
#include "embedded/SqlFunctions.h"
#include "embedded/StatementWatch.h"

namespace plat::db {

using namespace embedded;

namespace {

// How long opening waits for another connection's write lock before it opens without its
// session row.
constexpr int kSessionStartWaitMilliseconds = 1000;

// A session number no session has, for a connection whose row is not written yet: negative,
// and different for each such connection of the process.
long long provisionalSpid() {
    static std::atomic<long long> last{0};
    return -(static_cast<long long>(::getpid()) * 1000000 + ++last % 1000000);
}

}  // namespace

EmbeddedEngine::EmbeddedEngine() = default;

EmbeddedEngine::~EmbeddedEngine() {
    close();
}

void EmbeddedEngine::createDatabase(const QString& path) {
    createFile(path);
}

long long EmbeddedEngine::spid() const {
    return session_ ? session_->values.spid : 0;
}

EmbeddedEngine::CacheStatistics EmbeddedEngine::cacheStatistics() const {
    if (!session_) return {};
    const StatementCache::Statistics s = session_->statements.statistics();
    return {s.kept, s.memory, s.compiled};
}

void EmbeddedEngine::setCacheBudget(size_t bytes) {
    if (session_) session_->statements.setBudget(bytes);
}

void EmbeddedEngine::open(const ConnectionString& settings, int connectionTimeout,
                          int commandTimeout, std::vector<DriverMessage>& messages) {
    const QString source = settings.value(QStringLiteral("Data Source")).trimmed();
    auto failOpen = [&](const QString& text) {
        const QString description =
            QStringLiteral("Cannot open the database \"%1\": %2").arg(source, text);
        messages.push_back({SQLITE_CANTOPEN, description, SQLITE_CANTOPEN, {}});
        throw RuntimeError(kConnectError, description);
    };
    if (!source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) &&
        !QFileInfo(source).isFile())
        failOpen(QStringLiteral("the file does not exist"));
    // Waiting for another process's lock counts against the command time-out; with none, a
    // generous limit still turns a stuck writer into an error instead of a hang.
    const int wait = std::max(commandTimeout, std::max(connectionTimeout, 0));
    QString error;
    const int busyMilliseconds = (wait > 0 ? wait : 120) * 1000;
    DatabaseHandle db = openFile(source.toUtf8(), SQLITE_OPEN_READWRITE, busyMilliseconds, &error);
    if (!db) failOpen(error);
    // The session row waits for another connection's write only briefly: a long write elsewhere
    // (a runaway rule) must not keep this connection from opening. It is written later then.
    sqlite3_busy_timeout(db.get(), std::min(busyMilliseconds, kSessionStartWaitMilliseconds));
    bool busy = false;
    long long spid = startSession(db.get(), &error, &busy);
    if (spid == 0 && !busy) failOpen(error);
    if (spid == 0) spid = provisionalSpid();
    if (!createCatalogViews(db.get(), &error)) failOpen(error);
    registerSqlServerFunctions(db.get());
    close();
    session_ = std::make_unique<Session>();
    session_->db = std::move(db);
    session_->values.spid = spid;
    session_->registered = !busy;
    session_->file = FileIdentity::of(session_->db.get());
    busyMilliseconds_ = busyMilliseconds;
    session_->watch.install(session_->db.get(), lockWaitMilliseconds());
    session_->commits.install(session_->db.get(), &session_->file);
    commandTimeout_ = commandTimeout;
}

void EmbeddedEngine::close() {
    if (!session_) return;
    // A session that never wrote its row has nothing to end; the rows of one whose file was
    // replaced are in the old file, which nobody else sees.
    if (session_->registered && session_->file.unchanged()) {
        session_->dropStatements();
        endSession(session_->db.get(), session_->values.spid);
    }
    closeSession();
}

void EmbeddedEngine::closeSession() {
    session_->dropStatements();
    // Closed while the session (whose handlers SQLite may use while closing) still lives.
    closeFile(session_->db.release(), session_->file.key());
    session_.reset();
}

void EmbeddedEngine::lostFile(std::vector<DriverMessage>& messages) {
    const QString text =
        QStringLiteral(
            "The database file \"%1\" was deleted or replaced; the connection is closed.")
            .arg(QString::fromUtf8(session_->file.path()));
    // The session's rows are in the old file, which nobody else sees: nothing to end.
    closeSession();
    messages.push_back({SQLITE_CANTOPEN, text, SQLITE_CANTOPEN, {}});
    throw RuntimeError(kConnectError, text);
}

RowSet EmbeddedEngine::execute(const QString& sql, std::vector<DriverMessage>& messages) {
    BatchRunner batch(*session_, messages);
    run(batch, sql, messages);
    return batch.takeResult();
}

RowSet EmbeddedEngine::executeBound(const QString& sql, const std::vector<QString>& parameters,
                                    std::vector<DriverMessage>& messages) {
    BatchRunner batch(*session_, messages);
    batch.bindValues(&parameters);
    run(batch, sql, messages);
    return batch.takeResult();
}

std::vector<StatementResult> EmbeddedEngine::executeAll(const QString& sql,
                                                        std::vector<DriverMessage>& messages) {
    std::vector<StatementResult> results;
    BatchRunner batch(*session_, messages);
    batch.collectInto(&results);
    run(batch, sql, messages);
    return results;
}

void EmbeddedEngine::executeStreamed(const QString& sql, ResultSink& sink,
                                     std::vector<DriverMessage>& messages) {
    BatchRunner batch(*session_, messages);
    batch.streamInto(&sink);
    run(batch, sql, messages);
}

void EmbeddedEngine::run(embedded::BatchRunner& batch, const QString& sql,
                         std::vector<DriverMessage>& messages) {
    if (!session_->file.batchStarts(FileIdentity::Clock::now())) lostFile(messages);
    if (!session_->registered) {
        // Written as soon as the lock is free; a batch that writes waits for it (see BatchRunner).
        const int wait = session_->watch.busyMilliseconds;
        session_->watch.busyMilliseconds = 0;
        QString notYet;
        session_->writeSessionRow(&notYet);
        session_->watch.busyMilliseconds = wait;
    }
    // Caught here, once the watch has let go of the connection.
    try {
        runWatched(batch, sql, messages);
    } catch (const FileGone&) {
        lostFile(messages);
    }
}

void EmbeddedEngine::runWatched(embedded::BatchRunner& batch, const QString& sql,
                                std::vector<DriverMessage>& messages) {
    session_->stop = Stop::None;
    const StatementWatch watch(session_->watch, commandTimeout_, watchTick_, watchLimit_,
                               session_->stop);
    try {
        batch.run(sql);
    } catch (const StatementFailure& failure) {
        // The failing statement's line in the batch, as SQL Server names it.
        const std::string numbered = embedded::numberMarkers(sql.toStdString());
        const auto end = numbered.begin() +
                         static_cast<std::ptrdiff_t>(std::min(batch.unitBegin(), numbered.size()));
        const int line = 1 + static_cast<int>(std::count(numbered.begin(), end, '\n'));
        messages.push_back({failure.native, failure.text, failure.native, {}, line});
        throw RuntimeError(
            session_->stop == Stop::Cancelled ? kOperationCancelled : kStatementError,
            failure.text);
    }
}

void EmbeddedEngine::setWatch(std::function<void()> tick, int timeLimitSeconds) {
    watchTick_ = tick ? std::make_shared<const std::function<void()>>(std::move(tick)) : nullptr;
    watchLimit_ = std::max(timeLimitSeconds, 0);
}

void EmbeddedEngine::setLockWait(int seconds) {
    lockWait_ = std::max(seconds, 0);
    if (session_) session_->watch.busyMilliseconds = lockWaitMilliseconds();
}

int EmbeddedEngine::lockWaitMilliseconds() const {
    return lockWait_ > 0 ? std::min(busyMilliseconds_, lockWait_ * 1000) : busyMilliseconds_;
}

void EmbeddedEngine::cancel() {
    if (!session_) return;
    session_->stop = Stop::Cancelled;
    sqlite3_interrupt(session_->db.get());
}

}  // namespace plat::db
