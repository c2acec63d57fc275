#pragma once
// The "Key=Value;Key=Value" connection string of the client, with keys matched without regard to
// case. A value may be quoted ('...' or "..." or {...}) when it holds a semicolon.
#include <QString>
#include <utility>
#include <vector>

#include "../PlatformExport.h"

namespace plat::db {

class PLATFORM_EXPORT ConnectionString {
  public:
    ConnectionString() = default;
    explicit ConnectionString(const QString& text);

    // The value of `key`, or the empty text when absent; the last occurrence wins.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;

    // The data source names an embedded database file: it ends in ".db" (any letter case) or
    // begins with "file:". Anything else is an ODBC data source or server name.
    static bool isEmbeddedDataSource(const QString& dataSource);

    // `value` as it stands after "Key=" in a connection string: unchanged when it is plain,
    // otherwise braced (with "}" doubled), so that a value holding ";" stays one value and
    // cannot add settings of its own.
    static QString quoteValue(const QString& value);

    // The one connection string of a login with which every program of the product (the
    // panel, the editor, kiv-sql, the services) opens its connection: the client provider,
    // the application name the server sees ("KIV"), each value quoted by quoteValue, and the
    // machine's encryption setting (encryptionSetting).
    static QString forLogin(const QString& dataSource, const QString& database,
                            const QString& userId, const QString& password);
    // ";Encryption=LEVEL" when the environment variable KIV_TDS_ENCRYPTION sets the level of
    // every SQL Server connection (require, request or off; the engine refuses anything else),
    // else the empty text: each connection then keeps the level its configuration gives.
    static QString encryptionSetting();

  private:
    std::vector<std::pair<QString, QString>> entries_;
};

}  // namespace plat::db
