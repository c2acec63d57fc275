#pragma once
// How the ODBC engine names a SQL Server to FreeTDS's driver for a connection without a data
// source of the driver manager: through a freetds.conf section when the name is one, otherwise
// by host (and port or instance), with the link's encryption level.
#include <QString>
#include <map>

#include "../PlatformExport.h"

namespace plat::db {

// The encryption level `text` names for FreeTDS ("off", "request" or "require"; any letter
// case, blanks trimmed), or the empty text when it names none.
PLATFORM_EXPORT QString tdsEncryptionLevel(const QString& text);

// The sections of a freetds.conf file with their settings. FreeTDS reads section and setting
// names without regard to case; so does this.
class PLATFORM_EXPORT FreeTdsConf {
  public:
    // The file FreeTDS reads: $FREETDSCONF, else ~/.freetds.conf, else
    // /etc/freetds/freetds.conf; the first that exists (empty when none does).
    static QString path();
    // The file at `path`; an unreadable or missing file gives no sections.
    static FreeTdsConf read(const QString& path);

    // Whether a section of that name (other than [global]) exists.
    bool hasSection(const QString& name) const;
    // A setting of a section ("global" for [global]), or the empty text.
    QString value(const QString& section, const QString& key) const;

  private:
    std::map<QString, std::map<QString, QString>> sections_;  // lower-case names
};

// SQL Server's default port, where a plain host name is reached.
inline constexpr int kSqlServerPort = 1433;

// The settings naming the server `dataSource` in a DSN-less FreeTDS connection string:
//  - a section of `conf`: "Servername=NAME", so that the section and [global] apply (host,
//    port, encryption, CA file, TDS version);
//  - "host\instance": "Server=host\instance" (the port comes from the server's browser);
//  - "host,port": "Server=host;Port=port";
//  - a plain host: "Server=host;Port=1433".
// Then ";Encryption=LEVEL": `level` when not empty; else, for the forms FreeTDS configures
// without freetds.conf, [global]'s encryption or "request". A section keeps its own.
PLATFORM_EXPORT QString tdsServerSettings(const QString& dataSource, const FreeTdsConf& conf,
                                          const QString& level);

}  // namespace plat::db
