#include "ConnectionFactory.h"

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

std::unique_ptr<Connection> ConnectionFactory::create() {
    if (t_maker) return t_maker();
    return std::make_unique<ClientConnection>();
}

void ConnectionFactory::setMaker(Maker maker) {
    t_maker = std::move(maker);
}

}  // namespace plat::db
