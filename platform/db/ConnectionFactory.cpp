#include "ConnectionFactory.h"

#include "ClientConnection.h"

namespace plat::db {
namespace {
thread_local ConnectionFactory::Maker t_maker;
}

Connection::~Connection() = default;

std::unique_ptr<Connection> ConnectionFactory::create() {
    if (t_maker) return t_maker();
    return std::make_unique<ClientConnection>();
}

void ConnectionFactory::setMaker(Maker maker) {
    t_maker = std::move(maker);
}

}  // namespace plat::db
