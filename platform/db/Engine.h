#pragma once
// What the client connection needs of a database engine: the embedded SQLite engine and the
// ODBC engine both implement it. Messages the engine leaves go to the connection's list.
#include <vector>

#include "../PlatformExport.h"
#include "ConnectionString.h"
#include "DriverMessage.h"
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
    // Runs a batch and gives every statement's outcome in order (see Connection::executeAll).
    virtual std::vector<StatementResult> executeAll(const QString& sql,
                                                    std::vector<DriverMessage>& messages) = 0;
};

}  // namespace plat::db
