// kiv-sql typed at in a pseudo-terminal: the numbered prompt, recalling a line with the arrow
// key, GO, a failure located by batch and line with the results before it printed, and the
// session going on after it. Also a result of 300 000 rows seen while kiv-sql is still inside
// its batch: rows are printed as they arrive, not once the batch is over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>

#include "Console.h"
#include "platform/db/ClientConnection.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

// kiv-sql on the slave side of a pseudo-terminal; the test types and reads on the master side.
class TerminalSession {
  public:
    explicit TerminalSession(const QStringList& args) {
        std::vector<QByteArray> owned{QByteArray(KIV_SQL_PATH)};
        for (const QString& a : args) owned.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : owned) argv.push_back(a.data());
        argv.push_back(nullptr);
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 200;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            unsetenv("KIV_SQL_PASSWORD");
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~TerminalSession() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    void type(const QByteArray& keys) { (void)!write(master_, keys.constData(), keys.size()); }
    // Reads until `text` appears after what earlier waits consumed; true when it did.
    bool waitFor(const QByteArray& text, int seconds = 20) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const qsizetype at = seen_.indexOf(text, consumed_);
            if (at >= 0) {
                consumed_ = at + text.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen_.append(buffer, n);
        }
    }
    // The exit status once the program has ended (waits for it), -1 when it was killed.
    int exitStatus() {
        int status = 0;
        // Keep draining the terminal so that the program is never blocked writing.
        while (waitpid(pid_, &status, WNOHANG) == 0) waitFor("\x01\x02", 1);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const QByteArray& seen() const { return seen_; }

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    QByteArray seen_;
    qsizetype consumed_ = 0;
};

class KivSqlTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        db = dir.filePath(QStringLiteral("t.db"));
        plat::db::EmbeddedEngine::createDatabase(db);
    }
    QTemporaryDir dir;
    QString db;
};

}  // namespace

TEST_F(KivSqlTerminal, PromptsRecallsRunsAtGoAndLocatesAFailure) {
    TerminalSession s({QStringLiteral("-S"), db});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("1> ")) << s.seen().toStdString();
    s.type("select 41 + 1 as answer\r");
    ASSERT_TRUE(s.waitFor("2> ")) << s.seen().toStdString();
    s.type("go\r");
    ASSERT_TRUE(s.waitFor("answer")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("42")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("(1 row affected)")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("1> ")) << s.seen().toStdString();

    // Up twice passes "go" and brings back the select, which runs again.
    s.type("\x1b[A\x1b[A\r");
    ASSERT_TRUE(s.waitFor("2> ")) << s.seen().toStdString();
    s.type("go\r");
    ASSERT_TRUE(s.waitFor("42")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("1> ")) << s.seen().toStdString();

    // A failure: what ran before it in the batch is printed, the report names where, and the
    // session goes on.
    s.type("select 7 as seven\r");
    s.type("select * from nope\r");
    s.type("go\r");
    ASSERT_TRUE(s.waitFor("seven")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("no such table: nope")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("standard input, batch 3, line 2")) << s.seen().toStdString();
    ASSERT_TRUE(s.waitFor("1> ")) << s.seen().toStdString();
    s.type("exit\r");
    EXPECT_EQ(s.exitStatus(), 0) << s.seen().toStdString();
}

// The session as a line source sees it: GO N, a "go" inside an open literal, :reset, -b and the
// two ways out.
TEST_F(KivSqlTerminal, ConsoleRunsWhatIsTypedAsSqlServersToolDoes) {
    struct Case {
        QStringList lines;
        bool stopOnError;
        const char* expected;  // what was printed
        int status;
    } cases[] = {
        {{"select 1 as a", "GO 2", "select 'x", "go", "' as b", "go"},
         false,
         "a\n1\n(1 row affected)\n\na\n1\n(1 row affected)\n\nb\nx\\ngo\\n\n(1 row affected)\n",
         0},
        {{"select 1 as a", ":reset", "select 2 as c", "exit"},
         false,
         "c\n2\n(1 row affected)\n",
         0},
        {{"select 2 as c", "quit"}, false, "", 0},
        {{"select 3 as d"}, false, "d\n3\n(1 row affected)\n", 0},  // the end of input runs it
        {{"select * from nope", "go", "select 4 as e", "go"}, false, "e\n4\n(1 row affected)\n", 0},
        {{"select * from nope", "go", "select 4 as e", "go"}, true, "", 1},
    };
    for (const Case& c : cases) {
        plat::db::ClientConnection connection;
        connection.open(QStringLiteral("Data Source=") + db);
        QString printed, reported;
        QTextStream out(&printed), errors(&reported);
        SqlToolOptions options;
        ResultWriter writer(out, options);
        SqlTool tool(connection, writer, errors);
        qsizetype next = 0;
        QStringList prompts;
        Console console(
            tool,
            [&](const QString& prompt) -> std::optional<QString> {
                prompts << prompt;
                if (next >= c.lines.size()) return std::nullopt;
                return c.lines[next++];
            },
            c.stopOnError);
        EXPECT_EQ(console.run(), c.status) << c.lines.join('|').toStdString();
        out.flush();
        EXPECT_EQ(printed, QString::fromUtf8(c.expected)) << c.lines.join('|').toStdString();
    }
}

TEST_F(KivSqlTerminal, ManyRowsArePrintedWhileTheBatchStillRuns) {
    // 300 000 rows are far more than a pipe holds: kiv-sql waits to write until the test reads.
    // Rows printed as they arrive are therefore seen here while the batch's next statement has
    // not run yet; rows held back to the end of the batch would come after it.
    plat::db::ClientConnection other;
    other.open(QStringLiteral("Data Source=") + db);
    other.execute(QStringLiteral("create table w (a int)"));
    QProcess p;
    p.setProgram(QStringLiteral(KIV_SQL_PATH));
    p.setArguments({QStringLiteral("-S"), db, QStringLiteral("-Q"),
                    QStringLiteral("select x from (with recursive c(x) as (select 1 union all "
                                   "select x + 1 from c where x < 300000) select x from c); "
                                   "insert into w values (2)")});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(30000));
    QByteArray seen = p.readAllStandardOutput();
    EXPECT_TRUE(seen.startsWith("x\n1\n2\n3\n")) << seen.left(100).toStdString();
    EXPECT_EQ(other.execute(QStringLiteral("select count(*) from w")).value(0).toText(),
              QStringLiteral("0"));
    while (p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        seen += p.readAllStandardOutput();
    }
    seen += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(seen.count('\n'), 300003);
    EXPECT_TRUE(seen.endsWith("\n300000\n(300000 rows affected)\n(1 row affected)\n"))
        << seen.right(100).toStdString();
    EXPECT_EQ(other.execute(QStringLiteral("select count(*) from w")).value(0).toText(),
              QStringLiteral("1"));
}
