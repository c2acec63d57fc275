#pragma once
// What the client connection needs of a database engine: the embedded SQLite engine and the
// ODBC engine both implement it. Messages the engine leaves go to the connection's list.
#include <functional>
#include <vector>

#include "../PlatformExport.h"
#include "ConnectionString.h"
#include "DriverMessage.h"
#include "ResultSink.h"
#include "RowSet.h"

namespace plat::db {

class PLATFORM_EXPORT Engine {
  public:
    virtual ~Engine() = default;

    // Raises a RuntimeError when the database cannot be reached.
    virtual void open(const ConnectionString& settings, int connectionTimeout, int commandTimeout,
                      std::vector<DriverMessage>& messages) = 0;
    virtual void close() = 0;
    // False once closed or once the link to the server is known to be lost.
    virtual bool isOpen() const = 0;
    // Runs a batch; the row set is its first result with columns (not open when none has).
    virtual RowSet execute(const QString& sql, std::vector<DriverMessage>& messages) = 0;
    // As execute, for a batch whose "?" markers stand, in the order of the text, for
    // `parameters`: text values bound when it runs (see Connection::executeBound).
    virtual RowSet executeBound(const QString& sql, const std::vector<QString>& parameters,
                                std::vector<DriverMessage>& messages) = 0;
    // Runs a batch and gives every statement's outcome in order (see Connection::executeAll).
    virtual std::vector<StatementResult> executeAll(const QString& sql,
                                                    std::vector<DriverMessage>& messages) = 0;
    // Runs a batch, handing each outcome to `sink` as it arrives (Connection::executeStreamed);
    // the engine's messages go to `messages` (the sink's information is the connection's).
    virtual void executeStreamed(const QString& sql, ResultSink& sink,
                                 std::vector<DriverMessage>& messages) = 0;

    // Watches the statements run from now on: `tick` is called about ten times a second while
    // one runs (by an engine that can call back during a statement: the embedded one), and a
    // statement that runs longer than `timeLimitSeconds` (0: no limit) is cancelled. An empty
    // tick and 0 end the watch.
    virtual void setWatch(std::function<void()> tick, int timeLimitSeconds) {
        (void)tick;
        (void)timeLimitSeconds;
    }
    // Cancels the running statement as soon as the engine can: it fails with
    // kOperationCancelled. May be called from the watch's tick.
    virtual void cancel() {}
    // From now on, and for a connection opened later: a statement waits for another
    // connection's lock no longer than `seconds` (by an engine that waits for locks itself:
    // the embedded one); 0 leaves the busy time-out alone.
    virtual void setLockWait(int seconds) { (void)seconds; }
};

// The error number of a statement cancelled by cancel() or by the watch's time limit.
inline constexpr long kOperationCancelled = -2147217842;  // 0x80040E4E

}  // namespace plat::db
