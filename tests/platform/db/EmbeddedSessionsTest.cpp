// The embedded engine's sessions: a clean end takes the session's own rows with it, the sessions
// of processes that died go when the next connection opens, and a connection opens while another
// holds the write lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QSysInfo>
#include <QThread>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

// Rows a connection keeps for itself (tables with OWNER_SPID) go when its session ends, and the
// sessions of processes that died go when the next connection opens.
class EmbeddedSessions : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = db.connect();
        c->execute(QStringLiteral("create table tkiv_AlertOutput (OWNER_SPID integer, K text)"));
    }
    QString count(const QString& where) {
        auto c = db.connect();
        return scalar(*c, QStringLiteral("select count(*) from ") + where);
    }
    dbtest::TempDatabase db;
};

TEST_F(EmbeddedSessions, ACleanEndDeletesTheSessionsRows) {
    auto mine = db.connect();
    auto other = db.connect();
    // The column also in other spellings: quoted, in other letters, added to a table later.
    mine->execute(
        QStringLiteral("create table Quoted (\"Owner_Spid\" integer, K text); "
                       "create table Later (K text); "
                       "alter table Later add column owner_spid integer"));
    const QString spid = scalar(*mine, QStringLiteral("select @@spid"));
    for (const char* table : {"tkiv_AlertOutput", "Quoted", "Later"}) {
        SCOPED_TRACE(table);
        const QString name = QString::fromLatin1(table);
        mine->execute("insert into " + name + " (OWNER_SPID, K) values (@@spid, 'mine')");
        other->execute("insert into " + name + " (OWNER_SPID, K) values (@@spid, 'other')");
    }
    mine->close();
    for (const char* table : {"tkiv_AlertOutput", "Quoted", "Later"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(scalar(*other, "select group_concat(K) from " + QString::fromLatin1(table)),
                  "other");
    }
    EXPECT_EQ(scalar(*other, "select count(*) from kivsys_sessions where spid = " + spid), "0");
}

TEST_F(EmbeddedSessions, OpeningSweepsSessionsOfEndedProcessesOnly) {
    const long long gone = 4194304 + 7;  // above the largest process number the kernel gives
    const QString host = QSysInfo::machineHostName();
    const QString self = QString::number(::getpid());
    struct Row {
        int spid;
        QString host;
        QString pid;
        QString start;
        bool kept;
    };
    const Row rows[] = {
        {901, host, QString::number(gone), "boot/1", false},             // the process is gone
        {902, host, self, "another-boot/1", false},                      // its number was reused
        {903, "elsewhere.example", QString::number(gone), "b/1", true},  // another machine
        {904, host, QString::number(gone), QString(), true},             // start unknown
    };
    {
        auto c = db.connect();
        for (const Row& r : rows) {
            c->execute(QStringLiteral("insert into kivsys_sessions (spid, started, host, pid, "
                                      "process_start) values (%1, datetime('now'), '%2', %3, %4)")
                           .arg(r.spid)
                           .arg(r.host, r.pid,
                                r.start.isEmpty() ? QStringLiteral("NULL") : "'" + r.start + "'"));
            c->execute(QStringLiteral("insert into tkiv_AlertOutput values (%1, 'x')").arg(r.spid));
        }
    }
    auto live = db.connect();  // a connection of this running process is never swept
    live->execute(QStringLiteral("insert into tkiv_AlertOutput values (@@spid, 'live')"));
    const QString liveSpid = scalar(*live, QStringLiteral("select @@spid"));
    auto opener = db.connect();
    for (const Row& r : rows) {
        const QString expected = r.kept ? "1" : "0";
        EXPECT_EQ(scalar(*opener, QStringLiteral("select count(*) from tkiv_AlertOutput where "
                                                 "OWNER_SPID = %1")
                                      .arg(r.spid)),
                  expected)
            << r.spid;
        EXPECT_EQ(
            scalar(
                *opener,
                QStringLiteral("select count(*) from kivsys_sessions where spid = %1").arg(r.spid)),
            expected)
            << r.spid;
    }
    EXPECT_EQ(
        scalar(*opener, "select count(*) from tkiv_AlertOutput where OWNER_SPID = " + liveSpid),
        "1");
}

TEST_F(EmbeddedSessions, AKilledProcessLeavesNothingBehindForTheNextOpening) {
    // kiv-sql holds its connection while it waits for the rest of its input.
    QProcess holder;
    dbtest::startKivSql(holder, {QStringLiteral("-S"), db.path(), QStringLiteral("-Q"),
                                 QStringLiteral("insert into tkiv_AlertOutput values (@@spid, "
                                                "'held'); select sum(x) from (with recursive "
                                                "c(x) as (select 1 union all select x + 1 from "
                                                "c) select x from c)")});
    ASSERT_TRUE(holder.waitForStarted());
    // Wait until the row is there, then kill the process without letting it end its session.
    for (int i = 0; i < 200 && count("tkiv_AlertOutput") != "1"; ++i) QThread::msleep(50);
    ASSERT_EQ(count("tkiv_AlertOutput"), "1");
    holder.kill();
    holder.waitForFinished();
    auto next = db.connect();
    EXPECT_EQ(scalar(*next, QStringLiteral("select count(*) from tkiv_AlertOutput")), "0");
    EXPECT_EQ(scalar(*next, QStringLiteral("select count(*) from kivsys_sessions")), "1");
}

// A connection opens while another holds the write lock for long: it reads at once, with a
// session number of nobody's, and writes its session row before its first write, waiting for
// the lock as the write does (a time limit ends the wait).
TEST_F(EmbeddedSessions, AConnectionOpensWhileAnotherHoldsTheWriteLock) {
    auto holder = db.connect();
    holder->execute(QStringLiteral("begin tran"));
    holder->execute(QStringLiteral("insert into tkiv_AlertOutput values (@@spid, 'held')"));
    ClientConnection late;
    late.setConnectionTimeout(30);
    late.open(db.connectionString());
    EXPECT_EQ(scalar(late, QStringLiteral("select count(*) from tkiv_AlertOutput where "
                                          "OWNER_SPID = @@spid")),
              "0");
    late.setWatch({}, 1);
    try {
        late.execute(QStringLiteral("insert into tkiv_AlertOutput values (@@spid, 'late')"));
        ADD_FAILURE() << "the write did not wait for the lock";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled) << e.description().toStdString();
    }
    late.setWatch({}, 0);
    holder->execute(QStringLiteral("commit tran"));

    late.execute(QStringLiteral("insert into tkiv_AlertOutput values (@@spid, 'late')"));
    const QString spid = scalar(late, QStringLiteral("select @@spid"));
    EXPECT_GE(spid.toLongLong(), 51);
    EXPECT_EQ(scalar(late, "select count(*) from kivsys_sessions where spid = " + spid), "1");
    EXPECT_EQ(scalar(late, "select K from tkiv_AlertOutput where OWNER_SPID = " + spid), "late");
    late.close();
    EXPECT_EQ(count(QStringLiteral("tkiv_AlertOutput where K = 'late'")), "0");
}

}  // namespace
