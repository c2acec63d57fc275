#include "ServiceDatabase.h"

#include <chrono>

#include "kiv/rules/AlertRun.h"
#include "platform/LiteralFilling.h"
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

const QString& ServiceDatabase::systemParameter(const QString& name, Parameter& cached) {
    const long long now = steadyMilliseconds();
    if (cached.read >= 0 && now - cached.read < 10000) return cached.value;
    cached.read = now;
    cached.value.clear();
    try {
        plat::db::RowSet rs = query(QStringLiteral("select ShortValue from dbo.System_Params "
                                                   "where ParameterName = ") +
                                    plat::LiteralFilling::literal(name));
        if (!rs.eof()) cached.value = rs.value(0).toText();
    } catch (const plat::RuntimeError&) {
        // No parameter table or no row: the default, as for the panel.
    }
    return cached.value;
}

int ServiceDatabase::ruleTimeLimit() {
    bool ok = false;
    const int limit = systemParameter(QStringLiteral("PEVO.KIV.RuleTimeLimit"), ruleTimeLimit_)
                          .trimmed()
                          .toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}

bool ServiceDatabase::bindRecordValues() {
    return connection().takesParameters() &&
           kiv::AlertRun::bindingSwitchedOn(
               systemParameter(kiv::AlertRun::kBindRecordValuesParameter, bindRecordValues_));
}

}  // namespace serve
