#pragma once
// A database connection as the data access uses it: open on a connection string, execute a
// batch into a row set, and the driver's list of messages. The real client picks its engine
// from the data source; tests substitute doubles through ConnectionFactory.
#include <QString>
#include <functional>
#include <vector>

#include "../PlatformExport.h"
#include "DriverMessage.h"
#include "ObjectState.h"
#include "ResultSink.h"
#include "RowSet.h"

namespace plat::db {

class PLATFORM_EXPORT Connection {
  public:
    virtual ~Connection();

    int connectionTimeout() const { return connectionTimeout_; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    int commandTimeout() const { return commandTimeout_; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    // Opens with a connection string "Provider=...;Data Source=...;Initial Catalog=...;
    // User ID=...;Password=...". Raises a RuntimeError whose texts never hold the password.
    virtual void open(const QString& connectionString) = 0;
    virtual void close() = 0;
    virtual ObjectState state() const = 0;
    // Runs a batch of one or more statements. The row set is the first result that has columns
    // (earlier statements run, their counts skipped); not open when no statement yields columns.
    // A failing statement raises a RuntimeError with the engine's message.
    virtual RowSet execute(const QString& sql,
                           CommandOptions options = CommandOptions::Unspecified) = 0;
    // Whether executeBound is supported (by default: no).
    virtual bool takesParameters() const { return false; }
    // Runs a batch as execute does, with its "?" markers standing, in the order of the text,
    // for `parameters`: each a text value bound when the statement runs, read as a string
    // literal of that text would be read where the marker stands. The text is compiled once
    // and kept, so that running it again with other values prepares nothing. This base
    // version raises: the connection takes no parameters.
    virtual RowSet executeBound(const QString& sql, const std::vector<QString>& parameters);
    // Runs a batch as execute does and gives every statement's outcome in order: each result
    // with columns, and the count of rows each insert, update or delete changed. This base
    // version gives execute's row set alone.
    virtual std::vector<StatementResult> executeAll(const QString& sql);
    // Runs a batch and hands every statement's outcome to `sink` as it arrives (rows one by
    // one), informational messages in their place; what arrived before a failing statement has
    // reached the sink when the RuntimeError is raised. This base version replays executeAll.
    virtual void executeStreamed(const QString& sql, ResultSink& sink);

    // The engine's statement watch and cancellation (see Engine); nothing for a connection
    // that cannot watch its statements.
    virtual void setWatch(std::function<void()> tick, int timeLimitSeconds) {
        (void)tick;
        (void)timeLimitSeconds;
    }
    virtual void cancel() {}
    // Bounds how long a statement waits for another connection's lock (see Engine); 0: the
    // connection's busy time-out.
    virtual void setLockWait(int seconds) { (void)seconds; }

    // Messages the driver left (informational ones included), oldest first.
    std::vector<DriverMessage>& errors() { return errors_; }
    void clearErrors() { errors_.clear(); }

  protected:
    std::vector<DriverMessage> errors_;

  private:
    int connectionTimeout_ = 15;
    int commandTimeout_ = 30;
};

}  // namespace plat::db
