#include "ConnectionFactory.h"

#include "../RuntimeError.h"
#include "ClientConnection.h"

namespace plat::db {
namespace {
thread_local ConnectionFactory::Maker t_maker;
}

Connection::~Connection() = default;

std::vector<StatementResult> Connection::executeAll(const QString& sql) {
    std::vector<StatementResult> results;
    results.push_back({execute(sql, CommandOptions::Text), -1});
    return results;
}

RowSet Connection::executeBound(const QString&, const std::vector<QString>&) {
    throw RuntimeError(3251, QStringLiteral("The connection does not take parameters."));
}

std::unique_ptr<Connection> ConnectionFactory::create() {
    if (t_maker) return t_maker();
    return std::make_unique<ClientConnection>();
}

void ConnectionFactory::setMaker(Maker maker) {
    t_maker = std::move(maker);
}

}  // namespace plat::db
