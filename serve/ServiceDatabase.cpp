#include "ServiceDatabase.h"

#include <chrono>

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
        try {
            connection_->close();
        } catch (const plat::RuntimeError&) {
            // The process ends its session either way.
        }
    }
}

plat::db::Connection& ServiceDatabase::connection() {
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

int ServiceDatabase::ruleTimeLimit() {
    const long long now = steadyMilliseconds();
    if (ruleTimeLimitRead_ >= 0 && now - ruleTimeLimitRead_ < 10000) return ruleTimeLimit_;
    ruleTimeLimitRead_ = now;
    ruleTimeLimit_ = 0;
    try {
        plat::db::RowSet rs =
            query(QStringLiteral("select ShortValue from dbo.System_Params "
                                 "where ParameterName = 'PEVO.KIV.RuleTimeLimit'"));
        if (!rs.eof()) {
            bool ok = false;
            const int limit = rs.value(0).toText().trimmed().toInt(&ok);
            ruleTimeLimit_ = ok && limit > 0 ? limit : 0;
        }
    } catch (const plat::RuntimeError&) {
        // No parameter table or no row: no limit, as for the panel.
    }
    return ruleTimeLimit_;
}

}  // namespace serve
