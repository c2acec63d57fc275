#pragma once
// The API clients: rows of dbo.tkiv_ApiClients, each a name, the hash of its token, the rule
// groups it may ask for (separated by commas) and whether it is enabled. The token itself is
// never stored: add() hands it out once.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plat::db {
class Connection;
}

namespace serve {

struct ApiClient {
    QString name;
    QStringList groups;
    bool enabled = false;
    bool staff = false;  // a staff tool: the desktop rules and SQL actions (StaffAnswer)
};

class ApiClients {
  public:
    explicit ApiClients(plat::db::Connection& connection);

    // Why `name` cannot name a client (empty: it can): 1 to 50 characters, no control
    // characters, no blanks at either end.
    static QString nameProblem(const QString& name);
    // Why `groups` cannot be a client's groups (empty: they can): at least one (none for a
    // staff client), each 1 to 20 characters without commas, control characters or blanks at
    // either end.
    static QString groupsProblem(const QStringList& groups, bool staff = false);

    // Creates an enabled client and returns its token. Raises RuntimeError when the name is
    // taken or the statement fails.
    QByteArray add(const QString& name, const QStringList& groups, bool staff = false);
    // Every client, by name.
    std::vector<ApiClient> list();
    // Disables a client; false when there is none of that name.
    bool disable(const QString& name);
    // The enabled client whose token this is.
    std::optional<ApiClient> byToken(QByteArrayView token);
    // The enabled client of that name.
    std::optional<ApiClient> byName(const QString& name);

  private:
    // The client of that name, enabled or not.
    std::optional<ApiClient> byNameAny(const QString& name);

    plat::db::Connection& connection_;
};

}  // namespace serve
