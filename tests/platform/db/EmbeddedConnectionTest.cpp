// Embedded connections: opening existing files only, the state through open and close, the
// password kept out of every message, and several processes on one file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

TEST(EmbeddedConnection, OpensExistingFilesOnlyAndHidesThePassword) {
    QTemporaryDir dir;
    // The file name holds the password too, so a message that quotes the path shows whether
    // masking covers the path as well.
    const QString missing = dir.filePath(QStringLiteral("s3cret-missing.db"));
    auto c = ConnectionFactory::create();
    try {
        c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + missing +
                QStringLiteral(";Initial Catalog=x;User ID=u;Password=s3cret"));
        ADD_FAILURE() << "opened a missing file";
    } catch (const plat::RuntimeError& e) {
        EXPECT_FALSE(e.description().contains(QStringLiteral("s3cret")))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("does not exist")));
    }
    // A failed open must not leave a new empty database behind, or a mistyped path would seem to
    // work the next time.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(c->state(), ObjectState::Closed);
    // The failed open leaves the object usable but closed, and a statement on it throws.
    EXPECT_THROW(c->execute(QStringLiteral("select 1")), plat::RuntimeError);
}

// The client masks the password wherever an engine's message would show it.
TEST(EmbeddedConnection, PasswordInAFailingStatementIsMasked) {
    dbtest::TempDatabase db;
    ClientConnection c;
    // The file was created without a password and opens with whichever one the string gives, so
    // the test can pick a password that also appears as a table name in the statement.
    c.open(db.connectionString(QStringLiteral("Hunter2")));
    try {
        c.execute(QStringLiteral("select * from Hunter2"));
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        // The thrown error and the connection's error list are masked alike. The mask has eight
        // asterisks where Hunter2 has seven characters, so it does not follow the password's
        // length.
        EXPECT_EQ(e.description(), QStringLiteral("no such table: ********"));
        EXPECT_EQ(c.errors().front().description, QStringLiteral("no such table: ********"));
    }
    ClientConnection shortPassword;
    // The letter "e" stands inside "table" and "nowhere". Replacing it wherever it occurs would
    // make the message unreadable, so a password within a longer word is left alone.
    shortPassword.open(db.connectionString(QStringLiteral("e")));
    try {
        shortPassword.execute(QStringLiteral("select * from nowhere"));
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("no such table: nowhere"));  // words stay whole
    }
}

TEST(EmbeddedConnection, StateFollowsOpenAndClose) {
    dbtest::TempDatabase db;
    auto c = ConnectionFactory::create();
    EXPECT_EQ(c->state(), ObjectState::Closed);
    c->open(db.connectionString());
    EXPECT_EQ(c->state(), ObjectState::Open);
    // A plain open leaves no message in the list, so an entry found there later comes from a
    // statement.
    EXPECT_TRUE(c->errors().empty());
    c->close();
    EXPECT_EQ(c->state(), ObjectState::Closed);
    c->open(db.connectionString());  // re-opening a closed connection works
    EXPECT_EQ(scalar(*c, QStringLiteral("select 'again'")), QStringLiteral("again"));
}

TEST(EmbeddedConnection, CreateRefusesAnExistingFile) {
    dbtest::TempDatabase db;
    // The constructor of TempDatabase has already created this file, so a second creation at the
    // same path has to throw instead of replacing the data.
    EXPECT_THROW(EmbeddedEngine::createDatabase(db.path()), plat::RuntimeError);
}

// Several processes on one file: numbers unique across processes, and concurrent writers wait
// for each other instead of failing.
TEST(EmbeddedProcesses, SpidsAreUniqueAcrossProcesses) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    const QString own = scalar(*c, QStringLiteral("select @@spid"));
    QProcess a, b;
    // Both children are started before either is waited for, while this connection is still open,
    // so the three sessions can overlap and have to get three different numbers.
    dbtest::startKivSql(a, {QStringLiteral("-S"), db.path(), QStringLiteral("-Q"),
                            QStringLiteral("select @@spid as spid")});
    dbtest::startKivSql(b, {QStringLiteral("-S"), db.path(), QStringLiteral("-Q"),
                            QStringLiteral("select @@spid as spid")});
    const auto ra = dbtest::finish(a);
    const auto rb = dbtest::finish(b);
    ASSERT_EQ(ra.exitCode, 0) << ra.err.toStdString();
    ASSERT_EQ(rb.exitCode, 0) << rb.err.toStdString();
    const QString sa = ra.out.split(QLatin1Char('\n')).value(1);
    const QString sb = rb.out.split(QLatin1Char('\n')).value(1);
    EXPECT_FALSE(sa.isEmpty());
    EXPECT_NE(sa, sb);
    EXPECT_NE(sa, own);
    EXPECT_NE(sb, own);

    // A row another process writes for its own @@spid stays out of this connection's rows, and
    // goes when that process's session ends.
    c->execute(QStringLiteral("create table tkiv_AlertOutput (OWNER_SPID integer, KEYWORD text)"));
    // runKivSql returns after the child has ended, so the counts below are taken when the writer's
    // session is over.
    const auto writer = dbtest::runKivSql(
        {QStringLiteral("-S"), db.path(), QStringLiteral("--quiet"), QStringLiteral("-Q"),
         QStringLiteral("insert into dbo.tkiv_AlertOutput values (@@spid, 'theirs'); select "
                        "count(*) as n from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")});
    ASSERT_EQ(writer.exitCode, 0) << writer.err.toStdString();
    // Within its own session the child does see the row it wrote.
    EXPECT_EQ(writer.out.split(QLatin1Char('\n')).value(1), QStringLiteral("1"));
    EXPECT_EQ(
        scalar(*c, QStringLiteral(
                       "select count(*) from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")),
        QStringLiteral("0"));
    // Counted without the owner filter, so a row left behind under the child's number would show
    // here.
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from dbo.tkiv_AlertOutput")),
              QStringLiteral("0"));
}

TEST(EmbeddedProcesses, ConcurrentWritersDoNotFail) {
    dbtest::TempDatabase db;
    // The temporary connection closes at the end of this statement, so the writers find the table
    // made and no session of this test in their way.
    db.connect()->execute(QStringLiteral("create table W (who text, n integer)"));
    QTemporaryDir dir;
    auto writeScript = [&](const QString& who) {
        const QString path = dir.filePath(who + QStringLiteral(".sql"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Reading before writing is the hard case. In SQLite a transaction that starts as a reader
        // can fail at its first write when another connection has written meanwhile, so waiting
        // works when "begin tran" takes the write lock at the start.
        for (int i = 0; i < 150; ++i)
            f.write(QStringLiteral("begin tran\nselect count(*) from W\ninsert into W values "
                                   "('%1', %2)\ncommit tran\ngo\n")
                        .arg(who)
                        .arg(i)
                        .toUtf8());
        // The file is flushed and closed as f goes out of scope here, before kiv-sql is given the
        // path.
        return path;
    };
    const QString sa = writeScript(QStringLiteral("a"));
    const QString sb = writeScript(QStringLiteral("b"));
    QProcess a, b;
    dbtest::startKivSql(a, {QStringLiteral("-S"), db.path(), QStringLiteral("-i"), sa});
    // Started while the first child may still be running, so that the two compete for the write
    // lock.
    dbtest::startKivSql(b, {QStringLiteral("-S"), db.path(), QStringLiteral("-i"), sb});
    const auto ra = dbtest::finish(a);
    const auto rb = dbtest::finish(b);
    EXPECT_EQ(ra.exitCode, 0) << ra.err.toStdString();
    EXPECT_EQ(rb.exitCode, 0) << rb.err.toStdString();
    auto c = db.connect();
    // Two writers with 150 batches each make 300 rows. A smaller count would mean that a batch was
    // lost although both exit codes were 0.
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from W")), QStringLiteral("300"));
}

}  // namespace
