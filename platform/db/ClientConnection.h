#pragma once
// The real database client behind ConnectionFactory: picks the embedded engine for a data source
// that names a database file and the ODBC engine otherwise (see ConnectionString), and keeps
// the password out of every error it raises and every driver message it keeps. The list of driver
// messages holds those of the last open or execute.
#include <memory>

#include "../PlatformExport.h"
#include "../RuntimeError.h"
#include "Connection.h"
#include "Engine.h"

namespace plat::db {

class PLATFORM_EXPORT ClientConnection : public Connection {
  public:
    ClientConnection();
    ~ClientConnection() override;

    void open(const QString& connectionString) override;
    void close() override;
    ObjectState state() const override;
    RowSet execute(const QString& sql,
                   CommandOptions options = CommandOptions::Unspecified) override;
    bool takesParameters() const override { return true; }
    RowSet executeBound(const QString& sql, const std::vector<QString>& parameters) override;
    std::vector<StatementResult> executeAll(const QString& sql) override;
    void executeStreamed(const QString& sql, ResultSink& sink) override;
    void setWatch(std::function<void()> tick, int timeLimitSeconds) override;
    void cancel() override;
    void setLockWait(int seconds) override;

  private:
    // Runs an engine call with the checks and error scrubbing every execution has.
    template <typename Run>
    auto run(Run&& body) -> decltype(body());
    // Hides the password in the driver's messages of the last call.
    void scrubMessages();
    [[noreturn]] void rethrowScrubbed(const RuntimeError& error);

    std::unique_ptr<Engine> engine_;
    QString password_;
    bool executing_ = false;
    std::function<void()> watchTick_;  // given again to an engine made by a later open
    int watchLimit_ = 0;
    int lockWait_ = 0;
};

}  // namespace plat::db
