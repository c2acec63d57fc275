/*
 * Opens one engine chosen by the data source and passes statements to it. Buffered and streamed
 * executions go through run, which refuses a closed or busy connection, clears the message list,
 * marks the connection as executing and scrubs the password from messages and runtime errors.
 * Watch and lock settings are kept here, so they outlast the engine. Streaming adds a sink that
 * weaves informational messages in between the results.
 */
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
    // The flag must be false beforehand, because the destructor sets it to false rather than to
    // its earlier value.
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
    // Read before the engine opens, because a failing open already needs the password to scrub its
    // error. PWD counts only when Password is missing or empty.
    password_ = settings.value(QStringLiteral("Password"));
    if (password_.isEmpty()) password_ = settings.value(QStringLiteral("PWD"));
    const QString dataSource = settings.value(QStringLiteral("Data Source"));
    if (ConnectionString::isEmbeddedDataSource(dataSource))
        engine_ = std::make_unique<EmbeddedEngine>();
    else
        engine_ = std::make_unique<OdbcEngine>();
    engine_->setWatch(watchTick_, watchLimit_);
    engine_->setLockWait(lockWait_);
    try {
        engine_->open(settings, connectionTimeout(), commandTimeout(), errors_);
    } catch (const RuntimeError& e) {
        // Dropping the engine makes the state Closed again, so open can be retried. The password
        // stays, as the scrubbing on the next line uses it.
        engine_.reset();
        rethrowScrubbed(e);
    }
    scrubMessages();
}

void ClientConnection::close() {
    // Tests the engine pointer rather than state(), so an engine that is no longer open can still
    // be closed and released.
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

// The body must return a value, since its result is held while the messages are scrubbed. Each
// execution gets its result, or its scrubbed error, through here.
template <typename Run>
auto ClientConnection::run(Run&& body) -> decltype(body()) {
    if (state() == ObjectState::Closed) throw closedError();
    // A nested call, for instance from the watch's tick, is turned away before the list is
    // cleared, because the running statement is still filling that list.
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

namespace {

// Passes an engine's outcomes on, each preceded by the informational messages the engine left
// since the last one, scrubbed of the password.
class InformingSink : public ResultSink {
  public:
    InformingSink(ResultSink& sink, const std::vector<DriverMessage>& messages,
                  const QString& password)
        : sink_(sink), messages_(messages), password_(password) {}
    void columns(const QStringList& names) override {
        inform();
        sink_.columns(names);
    }
    // Rows pass straight through; messages that arrive among them wait for the next outcome, at
    // the latest endRows.
    void row(const std::vector<Value>& values) override { sink_.row(values); }
    void endRows(long long count) override {
        inform();
        sink_.endRows(count);
    }
    void rowsAffected(long long count) override {
        inform();
        sink_.rowsAffected(count);
    }
    void information(const QString& text) override { sink_.information(text); }
    // Passes on the messages not passed on yet.
    void inform() {
        // Messages with a nonzero number are skipped but still counted as seen. With numbers 0,
        // 50, 0 the first and third are passed on and seen_ ends at 3, so a later call repeats
        // none. Scrubbing happens here because run cleans the list only after the engine has
        // finished.
        for (; seen_ < messages_.size(); ++seen_)
            if (messages_[seen_].number == 0)
                sink_.information(scrub(messages_[seen_].description, password_));
    }

  private:
    ResultSink& sink_;
    const std::vector<DriverMessage>& messages_;
    const QString& password_;
    size_t seen_ = 0;
};

}  // namespace

void ClientConnection::executeStreamed(const QString& sql, ResultSink& sink) {
    // Holds the list by reference and starts counting at 0, which fits because run empties the
    // list before the engine adds to it.
    InformingSink informing(sink, errors_, password_);
    try {
        run([&] {
            engine_->executeStreamed(sql, informing, errors_);
            // A dummy result, as run cannot store void.
            return 0;
        });
    } catch (...) {
        // Messages left since the last outcome reach the sink before the error goes on.
        informing.inform();
        throw;
    }
    informing.inform();
}

void ClientConnection::setWatch(std::function<void()> tick, int timeLimitSeconds) {
    watchTick_ = std::move(tick);
    watchLimit_ = timeLimitSeconds;
    if (engine_) engine_->setWatch(watchTick_, watchLimit_);
}

void ClientConnection::setLockWait(int seconds) {
    lockWait_ = seconds;
    if (engine_) engine_->setLockWait(lockWait_);
}

void ClientConnection::cancel() {
    // Does nothing between statements, so a late cancel is not passed to the engine.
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
