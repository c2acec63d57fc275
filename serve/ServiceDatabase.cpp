/*
 * Gives a worker its database connection and cached system parameters. Statements and parameter
 * readings go through connection(), which opens the connection when needed, so callers never open
 * it themselves.
 */
#include "ServiceDatabase.h"

#include <chrono>

#include "kiv/data/modSubroutines.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"

namespace serve {

namespace {

long long steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ServiceDatabase::ServiceDatabase(QString connectionString)
    : connectionString_(std::move(connectionString)) {}

ServiceDatabase::~ServiceDatabase() {
    if (connection_ && connection_->state() != plat::db::ObjectState::Closed) {
        // An exception leaving a destructor would end the program.
        try {
            connection_->close();
        } catch (const plat::RuntimeError&) {
            // The process ends its session either way.
        }
    }
}

plat::db::Connection& ServiceDatabase::connection() {
    // The object and its timeouts are set up once; a lost connection is only opened again.
    if (!connection_) {
        connection_ = plat::db::ConnectionFactory::create();
        connection_->setConnectionTimeout(30);
        connection_->setCommandTimeout(0);
    }
    if (connection_->state() == plat::db::ObjectState::Closed) connection_->open(connectionString_);
    return *connection_;
}

plat::db::RowSet ServiceDatabase::query(const QString& sql) {
    plat::db::RowSet rs;
    rs.open(sql, connection());
    return rs;
}

void ServiceDatabase::execute(const QString& sql) {
    connection().execute(sql);
}

QString ServiceDatabase::systemParameter(const QString& name) {
    const long long now = steadyMilliseconds();
    auto it = parameters_.find(name);
    // A reading 9999 ms old is still used, one of 10000 ms is not. The steady clock keeps this
    // right when the system time is changed.
    if (it != parameters_.end() && now - it->second.read < 10000) return it->second.value;
    QString value;
    try {
        value = modSubroutines::ReadSystemParam(connection(), name);
    } catch (const plat::RuntimeError&) {
        // No parameter table or no row: the parameter's default, as for the panel.
    }
    // A failed reading is kept too, as an empty value, so it is not tried again for ten seconds.
    parameters_[name] = Kept{value, now};
    return value;
}

int ServiceDatabase::ruleTimeLimit() {
    bool ok = false;
    const int limit =
        systemParameter(QStringLiteral("PEVO.KIV.RuleTimeLimit")).trimmed().toInt(&ok);
    // "30" gives 30; an empty text, "abc" and "-5" give 0.
    return ok && limit > 0 ? limit : 0;
}

}  // namespace serve
