#pragma once
// A worker's own database connection: opened on first use, opened again on the next request
// after it was lost, closed with the object (which ends its session: the embedded engine drops
// the session's rows of the output table). Only the thread that made it may use it.
#include <QString>
#include <map>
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

    // A system parameter of System_Params (empty when absent or unreadable), read again at
    // most every ten seconds.
    QString systemParameter(const QString& name);
    // The administrator's time limit for a rule statement, PEVO.KIV.RuleTimeLimit in seconds
    // (0: none).
    int ruleTimeLimit();

  private:
    struct Kept {
        QString value;
        long long read;  // steady-clock milliseconds of the reading
    };
    QString connectionString_;
    std::unique_ptr<plat::db::Connection> connection_;
    std::map<QString, Kept> parameters_;
};

}  // namespace serve
