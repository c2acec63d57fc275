#pragma once
// A worker's own database connection: opened on first use, opened again on the next request
// after it was lost, closed with the object (which ends its session: the embedded engine drops
// the session's rows of the output table). Only the thread that made it may use it.
#include <QString>
#include <memory>

#include "platform/db/Connection.h"
#include "platform/db/RowSet.h"

namespace serve {

class ServiceDatabase {
  public:
    // The connection string holds the password: it stays in this object, never in a message.
    explicit ServiceDatabase(QString connectionString);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    // The open connection. Raises the opening's RuntimeError (password-free) when it cannot be
    // opened.
    plat::db::Connection& connection();
    // The first result with columns of `sql`; raises the statement's RuntimeError.
    plat::db::RowSet query(const QString& sql);
    // Runs `sql`; raises the statement's RuntimeError.
    void execute(const QString& sql);

    // The administrator's time limit for a rule statement, PEVO.KIV.RuleTimeLimit in seconds
    // (0: none), read again at most every ten seconds.
    int ruleTimeLimit();

  private:
    QString connectionString_;
    std::unique_ptr<plat::db::Connection> connection_;
    int ruleTimeLimit_ = 0;
    long long ruleTimeLimitRead_ = -1;  // steady-clock milliseconds of the last reading
};

}  // namespace serve
