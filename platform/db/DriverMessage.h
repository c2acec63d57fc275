#pragma once
// One entry of a connection's list of driver messages.
#include <QString>

namespace plat::db {

struct DriverMessage {
    long number = 0;
    QString description;
};

}  // namespace plat::db
