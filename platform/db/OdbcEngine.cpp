#include "OdbcEngine.h"

#include "../RuntimeError.h"

namespace plat::db {

struct OdbcEngine::Handles {};

OdbcEngine::OdbcEngine() : h_(new Handles) {}
OdbcEngine::~OdbcEngine() {
    delete h_;
}
void OdbcEngine::open(const ConnectionString&, int, int, std::vector<DriverMessage>&) {
    throw RuntimeError(-2147467259, QStringLiteral("not yet"));
}
void OdbcEngine::close() {}
bool OdbcEngine::isOpen() const {
    return false;
}
RowSet OdbcEngine::execute(const QString&, std::vector<DriverMessage>&) {
    return {};
}

}  // namespace plat::db
