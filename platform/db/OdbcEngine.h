#pragma once
// The ODBC engine: reaches SQL Server in production through unixODBC's wide-character API,
// normally with the FreeTDS driver.
#include "../PlatformExport.h"
#include "Engine.h"

namespace plat::db {

class PLATFORM_EXPORT OdbcEngine : public Engine {
  public:
    OdbcEngine();
    ~OdbcEngine() override;

    void open(const ConnectionString& settings, int connectionTimeout, int commandTimeout,
              std::vector<DriverMessage>& messages) override;
    void close() override;
    bool isOpen() const override;
    RowSet execute(const QString& sql, std::vector<DriverMessage>& messages) override;

  private:
    struct Handles;
    Handles* h_;
};

}  // namespace plat::db
