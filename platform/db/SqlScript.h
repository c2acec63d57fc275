#pragma once
// A SQL script as SQL Server's command-line tools read it: batches separated by lines that hold
// only "go" (any letter case). The install scripts are written this way.
#include <QString>
#include <QStringList>

#include "../PlatformExport.h"

namespace plat::db {

class PLATFORM_EXPORT SqlScript {
  public:
    // The script's batches in order, leaving out those that hold only white space.
    static QStringList batches(const QString& script);
};

}  // namespace plat::db
