#pragma once
// The ODBC engine: reaches SQL Server in production through unixODBC's wide-character API.
// A Data Source that names a data source of the driver manager connects through it; any other
// is a server for the SQL Server driver (FreeTDS by default; the environment variable
// KIV_ODBC_DRIVER names another), named to FreeTDS as TdsServer.h says, with Database =
// Initial Catalog, UID = User ID, PWD = Password, APP = KIV and the login's encryption level. A
// lost link marks the engine closed: after a failed call, whatever the driver said, a server that
// no longer answers counts as lost.
#include <QString>
#include <memory>

#include "../PlatformExport.h"
#include "Engine.h"

namespace plat::db {

class PLATFORM_EXPORT OdbcEngine : public Engine {
  public:
    OdbcEngine();
    ~OdbcEngine() override;
    OdbcEngine(const OdbcEngine&) = delete;
    OdbcEngine& operator=(const OdbcEngine&) = delete;

    void open(const ConnectionString& settings, int connectionTimeout, int commandTimeout,
              std::vector<DriverMessage>& messages) override;
    void close() override;
    bool isOpen() const override;
    RowSet execute(const QString& sql, std::vector<DriverMessage>& messages) override;
    // Prepares the text once per connection (SQLPrepare) and keeps it, the most recently used
    // 4 096 texts at most, and binds the values at each run (SQLBindParameter): a text of plain
    // ASCII as varchar, any other as nvarchar, so that a varchar key column is sought without
    // converting it; declared with a length rounded up to a power of two (at least 16), so
    // that values of other lengths use the same plan on the server.
    RowSet executeBound(const QString& sql, const std::vector<QString>& parameters,
                        std::vector<DriverMessage>& messages) override;
    std::vector<StatementResult> executeAll(const QString& sql,
                                            std::vector<DriverMessage>& messages) override;
    void executeStreamed(const QString& sql, ResultSink& sink,
                         std::vector<DriverMessage>& messages) override;
    // The time limit becomes the statements' query time-out. With a tick, a batch runs on a
    // worker thread while the calling thread calls the tick about ten times a second, so that
    // the tick can let events run and cancel() the statement (SQLCancel from another thread;
    // a driver manager set to serialise calls per environment, Threading = 3, makes the cancel
    // wait for the statement, which then only the time limit stops).
    void setWatch(std::function<void()> tick, int timeLimitSeconds) override;
    // Callable from the watch's tick while a batch runs, or from the thread that runs it.
    void cancel() override;

  private:
    // Runs `body` (a batch) under the watch: on a worker thread while the tick runs here.
    template <typename Body>
    auto watched(Body&& body) -> decltype(body());
    // Runs a batch: every outcome into `all` when given, else the first result with columns.
    // With `parameters`, on the statement kept prepared for the text.
    // With `sink`, every outcome goes there as it arrives and nothing is kept.
    RowSet run(const QString& sql, const std::vector<QString>* parameters,
               std::vector<DriverMessage>& messages, std::vector<StatementResult>* all,
               ResultSink* sink = nullptr);
    struct Handles;
    std::unique_ptr<Handles> h_;
};

}  // namespace plat::db
