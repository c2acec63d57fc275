#include "ClientConnection.h"

#include "../RuntimeError.h"
#include "../SecretMask.h"
#include "EmbeddedEngine.h"
#include "OdbcEngine.h"

namespace plat::db {
namespace {

RuntimeError closedError() {
    return {3704, QStringLiteral("Operation is not allowed when the object is closed.")};
}

QString scrub(const QString& text, const QString& secret) {
    return SecretMask::hide(text, secret);
}

// Marks the connection as executing for the length of a call, also when the call raises.
class ExecutingFlag {
  public:
    explicit ExecutingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ExecutingFlag() { flag_ = false; }

  private:
    bool& flag_;
};

}  // namespace

ClientConnection::ClientConnection() = default;
ClientConnection::~ClientConnection() = default;

void ClientConnection::open(const QString& connectionString) {
    if (state() != ObjectState::Closed)
        throw RuntimeError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
    errors_.clear();
    const ConnectionString settings(connectionString);
    password_ = settings.value(QStringLiteral("Password"));
    if (password_.isEmpty()) password_ = settings.value(QStringLiteral("PWD"));
    const QString dataSource = settings.value(QStringLiteral("Data Source"));
    if (ConnectionString::isEmbeddedDataSource(dataSource))
        engine_ = std::make_unique<EmbeddedEngine>();
    else
        engine_ = std::make_unique<OdbcEngine>();
    engine_->setWatch(watchTick_, watchLimit_);
    try {
        engine_->open(settings, connectionTimeout(), commandTimeout(), errors_);
    } catch (const RuntimeError& e) {
        engine_.reset();
        rethrowScrubbed(e);
    }
    scrubMessages();
}

void ClientConnection::close() {
    if (!engine_) throw closedError();
    // A statement's watch may let events run that try to close the connection under it.
    if (executing_)
        throw RuntimeError(3711, QStringLiteral("Operations are not allowed while the connection "
                                                "is executing a command."));
    engine_->close();
    engine_.reset();
    password_.clear();
}

ObjectState ClientConnection::state() const {
    if (!engine_ || !engine_->isOpen()) return ObjectState::Closed;
    return executing_ ? ObjectState::OpenExecuting : ObjectState::Open;
}

template <typename Run>
auto ClientConnection::run(Run&& body) -> decltype(body()) {
    if (state() == ObjectState::Closed) throw closedError();
    if (executing_)
        throw RuntimeError(3711, QStringLiteral("Operations are not allowed while the connection "
                                                "is executing a command."));
    errors_.clear();
    ExecutingFlag flag(executing_);
    try {
        auto result = body();
        scrubMessages();
        return result;
    } catch (const RuntimeError& e) {
        rethrowScrubbed(e);
    }
}

RowSet ClientConnection::execute(const QString& sql, CommandOptions) {
    return run([&] { return engine_->execute(sql, errors_); });
}

RowSet ClientConnection::executeBound(const QString& sql, const std::vector<QString>& parameters) {
    return run([&] { return engine_->executeBound(sql, parameters, errors_); });
}

std::vector<StatementResult> ClientConnection::executeAll(const QString& sql) {
    return run([&] { return engine_->executeAll(sql, errors_); });
}

void ClientConnection::setWatch(std::function<void()> tick, int timeLimitSeconds) {
    watchTick_ = std::move(tick);
    watchLimit_ = timeLimitSeconds;
    if (engine_) engine_->setWatch(watchTick_, watchLimit_);
}

void ClientConnection::cancel() {
    if (engine_ && executing_) engine_->cancel();
}

void ClientConnection::scrubMessages() {
    for (auto& m : errors_) m.description = scrub(m.description, password_);
}

void ClientConnection::rethrowScrubbed(const RuntimeError& error) {
    scrubMessages();
    throw RuntimeError(error.number(), scrub(error.description(), password_),
                       scrub(error.source(), password_));
}

}  // namespace plat::db
