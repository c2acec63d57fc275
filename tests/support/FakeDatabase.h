#pragma once
// A scripted stand-in for the database server behind plat::db::Connection, for the faults the
// embedded engine cannot produce: another server product, driver messages, objects owned by
// another user, failed openings and lost connections. Out of the box it behaves like a server
// with the system's objects installed: sp_server_info, the sysobjects counts, the existence
// guard "if exists (select 1 from sys.objects where name = '...') begin ... end", System_Params
// and dbo.pkiv_WriteSystemParams are simulated; other statements answer as scripted, or with no
// result. Every connection object made while installed shares one FakeDatabase.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Value.h"
#include "platform/db/Connection.h"
#include "platform/db/DriverMessage.h"
#include "platform/db/ObjectState.h"
#include "platform/db/RowSet.h"

namespace test {

class FakeConnection;

class FakeDatabase {
  public:
    using Rows = std::vector<std::vector<plat::Value>>;
    struct Executed {
        QString sql;
        plat::db::CommandOptions options;
    };
    struct SysObject {
        QString name;
        QString type;  // "U" table, "P" procedure
        int uid = 1;   // 1 is dbo
    };

    // A server holding the system's four objects and the host's tables, with no parameters.
    FakeDatabase();

    // Creates a fake server and installs it as this thread's connection maker.
    static std::shared_ptr<FakeDatabase> install();
    // Restores the real client for this thread.
    static void uninstall();

    // --- Script: statements matched by their exact text, checked before any simulation.
    void respond(const QString& sql, QStringList columns, Rows rows);
    void respondNoResult(const QString& sql);
    void fail(const QString& sql, long number, const QString& description);
    // Called for statements nothing else answers; returns no value to give "no result".
    void setFallback(std::function<std::optional<plat::db::RowSet>(const QString& sql)> fallback);

    // --- Simulated server.
    void setServerProduct(const QString& product) { serverProduct_ = product; }
    std::vector<SysObject>& objects() { return objects_; }
    void removeObject(const QString& name);
    // System_Params rows in insertion order (the select orders them without regard to case).
    std::vector<std::pair<QString, QString>>& params() { return params_; }
    void setParam(const QString& name, const QString& value);
    // The value of the first row whose name matches without regard to case.
    std::optional<QString> param(const QString& name) const;

    // --- Opening and connection state.
    void failNextOpen(long number, const QString& description);
    // Messages every successful opening leaves in the connection's error list.
    void setOpenMessages(std::vector<plat::db::DriverMessage> messages) {
        openMessages_ = std::move(messages);
    }
    // Every open connection becomes closed, as after a broken network link.
    void loseConnection();
    // Open connections report this state instead of their own (e.g. open and executing).
    void setStateOverride(std::optional<plat::db::ObjectState> state) { stateOverride_ = state; }

    // --- Log.
    const std::vector<Executed>& executed() const { return executed_; }
    // The texts executed, including the statements the existence guard let through.
    QStringList statements() const;
    int count(const QString& sql) const { return static_cast<int>(statements().count(sql)); }
    const QStringList& openedWith() const { return openedWith_; }
    int lastConnectionTimeout() const { return lastConnectionTimeout_; }
    int lastCommandTimeout() const { return lastCommandTimeout_; }
    void clearLog();

    // Used by FakeConnection.
    void open(FakeConnection& connection, const QString& connectionString);
    plat::db::RowSet execute(const QString& sql, plat::db::CommandOptions options);
    void attach(FakeConnection* connection) { connections_.push_back(connection); }
    void detach(FakeConnection* connection);
    std::optional<plat::db::ObjectState> stateOverride() const { return stateOverride_; }

    // The texts of the string literals in `sql`, doubled quotes undone.
    static QStringList literals(const QString& sql);

  private:
    struct Scripted {
        std::optional<plat::db::RowSet> result;
        std::optional<std::pair<long, QString>> error;
    };
    plat::db::RowSet run(const QString& sql);

    std::map<QString, Scripted> scripted_;
    std::function<std::optional<plat::db::RowSet>(const QString&)> fallback_;
    QString serverProduct_ = QStringLiteral("Microsoft SQL Server");
    std::vector<SysObject> objects_;
    std::vector<std::pair<QString, QString>> params_;
    std::deque<std::pair<long, QString>> openFailures_;
    std::vector<plat::db::DriverMessage> openMessages_;
    std::optional<plat::db::ObjectState> stateOverride_;
    std::vector<FakeConnection*> connections_;
    std::vector<Executed> executed_;
    QStringList innerStatements_;
    QStringList openedWith_;
    int lastConnectionTimeout_ = -1;
    int lastCommandTimeout_ = -1;
};

}  // namespace test
