#pragma once
// The embedded database engine: a stand-in for SQL Server on a SQLite file, so that the whole
// system runs on one machine without a server. Several processes may share one file.
//
// Statements are SQLite SQL, separated by ";", plus these T-SQL forms:
//   - `dbo.T` and `T` name the same object (the file's schema is called dbo);
//   - `@@spid` is this connection's number, unique among all connections to the file;
//     `@@identity` the key of the last row this connection inserted; `@@rowcount` the rows
//     of the last statement, as on a server: the rows an insert, update or delete changed,
//     the rows a select returned (whether or not it is the batch's result), 0 after any other
//     statement (DDL, transactions, procedures created or dropped, `set`, `print`); an `if`
//     leaves it as it was. `N'text'` is a plain string literal;
//   - `delete dbo.T where ...` without FROM;
//   - `dbo.sysobjects` / `sysobjects` (name, type 'U' table, 'V' view, 'TR' trigger, 'P'
//     procedure, uid 1) and `sys.objects` (name, type, schema_id 1), names without regard to case;
//   - `exec [dbo.]name 'a', 'b'` (also `execute`, and `@param = value` arguments) for
//     procedures created as below, and the built-in `exec dbo.sp_server_info [attribute_id]`;
//   - `if [not] <condition> <statement or begin...end block> [else <statement or block>]`,
//     e.g. `if not exists (select 1 from dbo.sysobjects where name = 'T') create table T (...)`;
//   - `begin ... end` blocks; `begin tran[saction]` and a plain `begin` start an immediate
//     (write) transaction; `@@version`;
//   - `set nocount on` and other `set <option> on|off` are accepted and ignored; `print 'text'`
//     leaves an informational driver message (number 0);
//   - views and triggers are stored without `dbo.`, so SQLite's own tools can read the file;
//   - a line holding only `go` ends a batch and `go N` runs it N times, as in the command-line
//     tool's scripts (SqlScript finds these lines, never inside a literal or comment).
//   A statement may go without ";" before `if`, `exec`, `else` and `end`, and a
//   `select @@identity` may follow `insert ... values (...)` directly.
//
// Procedures:
//   create procedure dbo.name @a varchar(100), @b varchar(100) = 'default' as <body>
// The body (to the end of the batch) is SQLite statements that use @a and @b as bound values, so
// a text argument never changes what a statement does. Creating a procedure again replaces it;
// `drop procedure [if exists] name` removes it. Arguments are literals, NULL or @@spid.
//
// A batch is split and rewritten once per connection and text: running the same text again
// goes straight to the statements prepared for it (see embedded/StatementCache.h), while the
// session's values and the procedures' definitions are read at each run.
//
// Text comparison follows the collation the columns declare (COLLATE NOCASE for SQL Server's
// case-insensitive default). Connection string: Data Source is the file (or a `file:` URI);
// Initial Catalog, User ID and Password are not used. Only existing files open;
// createDatabase makes a new one. A NUL character inside a string literal is part of the text;
// anywhere else it separates like a blank.
//
// Sessions: each connection records its machine, process number and process start with its
// number. A table with an OWNER_SPID column holds rows per connection: when a connection closes,
// its rows there go with its session row, and opening a connection removes the sessions (and
// their rows) of this machine's processes that have ended without closing.
#include <QString>
#include <cstddef>
#include <memory>

#include "../PlatformExport.h"
#include "Engine.h"

namespace plat::db {

namespace embedded {
struct Session;
class BatchRunner;
}  // namespace embedded

class PLATFORM_EXPORT EmbeddedEngine : public Engine {
  public:
    EmbeddedEngine();
    ~EmbeddedEngine() override;

    // Makes a new, empty database file; raises when the file exists or cannot be written.
    static void createDatabase(const QString& path);

    void open(const ConnectionString& settings, int connectionTimeout, int commandTimeout,
              std::vector<DriverMessage>& messages) override;
    void close() override;
    bool isOpen() const override { return session_ != nullptr; }
    // A batch checks that the file is still the one opened before its first write (and, when
    // it only reads, when the last check is older than 100 ms): when it was deleted or
    // replaced, the connection closes as after a lost link and the batch fails.
    RowSet execute(const QString& sql, std::vector<DriverMessage>& messages) override;
    // The markers are numbered in the order of the text when it is compiled, so that every
    // statement of the batch (also an `if`'s condition) finds its values.
    RowSet executeBound(const QString& sql, const std::vector<QString>& parameters,
                        std::vector<DriverMessage>& messages) override;
    std::vector<StatementResult> executeAll(const QString& sql,
                                            std::vector<DriverMessage>& messages) override;
    void executeStreamed(const QString& sql, ResultSink& sink,
                         std::vector<DriverMessage>& messages) override;
    void setWatch(std::function<void()> tick, int timeLimitSeconds) override;
    void setLockWait(int seconds) override;
    void cancel() override;

    long long spid() const;

    // What the connection keeps of the texts it ran: the texts kept compiled with their
    // prepared statements, the bytes they hold, and how many texts were compiled so far (a text
    // is kept from its second run on; a kept one is not compiled again).
    struct CacheStatistics {
        size_t keptTexts = 0;
        size_t memory = 0;
        size_t compiled = 0;
    };
    CacheStatistics cacheStatistics() const;
    // Bounds the memory the kept texts hold (64 MiB unless set), for the connection now open;
    // past it the texts used least recently are dropped.
    void setCacheBudget(size_t bytes);

  private:
    // The busy time-out, bounded by the lock wait.
    int lockWaitMilliseconds() const;
    // Closes the file (see closeFile: under the lock of its log's record) and ends the session.
    void closeSession();
    // Closes the connection and fails as after a lost link: the file is no longer the one
    // opened.
    [[noreturn]] void lostFile(std::vector<DriverMessage>& messages);
    // Runs `sql`, failing as lostFile() when the file changed before it or before a write.
    void run(embedded::BatchRunner& batch, const QString& sql,
             std::vector<DriverMessage>& messages);
    // Runs `sql` under the command time-out and the watch; a failing statement raises its
    // RuntimeError.
    void runWatched(embedded::BatchRunner& batch, const QString& sql,
                    std::vector<DriverMessage>& messages);
    std::unique_ptr<embedded::Session> session_;  // null while closed
    int commandTimeout_ = 0;
    std::shared_ptr<const std::function<void()>> watchTick_;  // null: none
    int watchLimit_ = 0;
    int busyMilliseconds_ = 0;  // the busy time-out the connection was opened with
    int lockWait_ = 0;          // seconds; 0: no bound below the busy time-out
};

}  // namespace plat::db
