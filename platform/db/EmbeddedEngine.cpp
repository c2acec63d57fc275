#include "EmbeddedEngine.h"

#include <QFileInfo>
#include <algorithm>

#include "../RuntimeError.h"
#include "embedded/BatchRunner.h"
#include "embedded/CommandTimeout.h"
#include "embedded/DatabaseFile.h"
#include "embedded/EngineErrors.h"
#include "embedded/Session.h"
#include "embedded/SqlFunctions.h"

namespace plat::db {

using namespace embedded;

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
    DatabaseHandle db =
        openFile(source.toUtf8(), SQLITE_OPEN_READWRITE, (wait > 0 ? wait : 120) * 1000, &error);
    if (!db) failOpen(error);
    const long long spid = startSession(db.get(), &error);
    if (spid == 0) failOpen(error);
    registerSqlServerFunctions(db.get());
    close();
    session_ = std::make_unique<Session>();
    session_->db = std::move(db);
    session_->values.spid = spid;
    commandTimeout_ = commandTimeout;
}

void EmbeddedEngine::close() {
    if (!session_) return;
    session_->statements.clear();
    endSession(session_->db.get(), session_->values.spid);
    session_.reset();
}

RowSet EmbeddedEngine::execute(const QString& sql, std::vector<DriverMessage>& messages) {
    BatchRunner batch(*session_, messages);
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

void EmbeddedEngine::run(embedded::BatchRunner& batch, const QString& sql,
                         std::vector<DriverMessage>& messages) {
    const CommandTimeout timeout(session_->db.get(), commandTimeout_);
    try {
        batch.run(sql.toStdString());
    } catch (const StatementFailure& failure) {
        messages.push_back({failure.native, failure.text, failure.native, {}});
        throw RuntimeError(kStatementError, failure.text);
    }
}

}  // namespace plat::db
