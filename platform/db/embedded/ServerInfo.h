#pragma once
// What the engine tells about itself as a server would: @@version and sp_server_info.
#include <QString>
#include <optional>

#include "../RowSet.h"

namespace plat::db::embedded {

// The text of @@version and of the DBMS_VER attribute.
QString versionText();

// The rows of `sp_server_info`: every attribute, or only the one numbered `wanted`.
RowSet serverInfo(std::optional<long long> wanted);

}  // namespace plat::db::embedded
