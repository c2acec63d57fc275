#pragma once
// Where the data access gets its connection objects: the real client by default, a test double
// when a test installs a maker.
#include <functional>
#include <memory>

#include "../PlatformExport.h"
#include "Connection.h"

namespace plat::db {

class PLATFORM_EXPORT ConnectionFactory {
  public:
    using Maker = std::function<std::unique_ptr<Connection>()>;

    static std::unique_ptr<Connection> create();
    // Installs a maker for this thread; an empty maker restores the real client.
    static void setMaker(Maker maker);
};

}  // namespace plat::db
