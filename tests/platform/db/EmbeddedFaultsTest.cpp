// The embedded engine under faults: NUL characters in SQL text, sessions that end or whose
// process dies, a file deleted or replaced under a connection, and statements that must be
// stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

QString withNul(const char* text, size_t size) {
    return QString::fromUtf8(text, static_cast<qsizetype>(size));
}

TEST(EmbeddedNul, NulInsideALiteralIsTextAndElsewhereABlank) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->execute(QStringLiteral("create table Name (ID text)"));
    // A trailing NUL once made the engine ask SQLite for the next statement for ever.
    EXPECT_EQ(scalar(*c, withNul("select 1;\0", 10)), "1");
    EXPECT_EQ(scalar(*c, withNul("select 2 \0", 10)), "2");
    EXPECT_EQ(scalar(*c, withNul("select /* \0 */ 3", 16)), "3");

    c->execute(withNul("insert into Name values ('a\0b'), (N'c\0')", 40));
    RowSet rs = c->execute(QStringLiteral("select ID from Name order by ID"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toText(), withNul("a\0b", 3));
    // A record ID with a NUL finds its row like any other.
    EXPECT_EQ(scalar(*c, withNul("select count(*) from Name where ID = 'a\0b'", 42)), "1");
}

TEST(EmbeddedNul, KivSqlRunsAScriptEndingInNul) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("nul.sql"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("select 1 as one;\0", 17));
    file.close();
    dbtest::TempDatabase db;
    const auto r =
        dbtest::runKivSql({QStringLiteral("-S"), db.path(), QStringLiteral("-i"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("one\n1"))) << r.out.toStdString();
}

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
    mine->execute(QStringLiteral("create table Quoted (\"Owner_Spid\" integer, K text); "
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

TEST(EmbeddedFile, DeletedOrReplacedFileClosesTheConnection) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->execute(QStringLiteral("create table T (a integer)"));

    // Replaced: another database moved in under the same name.
    dbtest::TempDatabase other;
    {
        auto o = other.connect();
        o->execute(QStringLiteral("create table T (a integer); insert into T values (7)"));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(db.path() + suffix);
    ASSERT_TRUE(QFile::copy(other.path(), db.path()));
    try {
        c->execute(QStringLiteral("insert into T values (1)"));
        FAIL() << "a write into the replaced file went through";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains("deleted or replaced"))
            << e.description().toStdString();
    }
    EXPECT_EQ(c->state(), ObjectState::Closed);
    // Opening again reaches the file that is there now.
    c->open(db.connectionString());
    EXPECT_EQ(scalar(*c, QStringLiteral("select sum(a) from T")), "7");

    // Deleted.
    QFile::remove(db.path());
    EXPECT_THROW(c->execute(QStringLiteral("insert into T values (2)")), plat::RuntimeError);
    EXPECT_EQ(c->state(), ObjectState::Closed);
}

// Every way a batch writes looks at the file before its commit, also when the batch read before;
// a batch that only reads (or whose write changed nothing) looks once the last look is older
// than the read interval.
TEST(EmbeddedFile, EveryWriteAndLaterReadsNoticeADeletedFile) {
    const char* const writes[] = {
        "select 1; insert into T values (2)",
        "exec AddRow",
        "create procedure Other as select 1",
        "drop procedure AddRow",
        "if 1 = 1 update T set a = 3",
        "begin transaction; insert into T values (2); insert into T values (3); commit tran",
        "create table U (b integer)",
    };
    for (const char* batch : writes) {
        SCOPED_TRACE(batch);
        dbtest::TempDatabase db;
        auto c = db.connect();
        c->execute(QStringLiteral("create table T (a integer); insert into T values (1)"));
        c->execute(QStringLiteral("create procedure AddRow as insert into T values (1)"));
        QFile::remove(db.path());
        try {
            c->execute(QString::fromUtf8(batch));
            FAIL() << "a write into the deleted file went through";
        } catch (const plat::RuntimeError& e) {
            EXPECT_TRUE(e.description().contains("deleted or replaced"))
                << e.description().toStdString();
        }
        EXPECT_EQ(c->state(), ObjectState::Closed);
    }

    dbtest::TempDatabase db;
    auto c = db.connect();
    QFile::remove(db.path());
    QThread::msleep(150);
    EXPECT_THROW(c->execute(QStringLiteral("select 1")), plat::RuntimeError);
    EXPECT_EQ(c->state(), ObjectState::Closed);
}

// A write into a file moved away is refused before it commits: reported failed, and not in the
// file when it comes back. Also rows only a trigger changes, a whole table deleted and a write of
// no rows (a table made).
TEST(EmbeddedFile, AWriteIntoAFileMovedAwayIsNotInItWhenItComesBack) {
    const char* const writes[] = {
        "update T set a = 5",
        "insert into V values (2)",
        "delete from T",
        "create table U (b integer)",
        "begin transaction; insert into T values (3); commit tran",
    };
    for (const char* batch : writes) {
        SCOPED_TRACE(batch);
        dbtest::TempDatabase db;
        auto c = db.connect();
        c->execute(QStringLiteral(
            "create table T (a integer); insert into T values (1); create view V as select a "
            "from T"));
        c->execute(QStringLiteral(
            "create trigger VT instead of insert on V begin insert into T values (new.a); end"));
        const QString away = db.path() + QStringLiteral(".away");
        ASSERT_TRUE(QFile::rename(db.path(), away));
        EXPECT_THROW(c->execute(QString::fromUtf8(batch)), plat::RuntimeError);
        EXPECT_EQ(c->state(), ObjectState::Closed);
        ASSERT_TRUE(QFile::rename(away, db.path()));
        auto back = db.connect();
        EXPECT_EQ(scalar(*back, QStringLiteral("select group_concat(a) from T")), "1");
        EXPECT_EQ(scalar(*back, QStringLiteral("select count(*) from dbo.sqlite_master where "
                                               "name = 'U'")),
                  "0");
    }
}

// A file moved over another's name while connections are open on the old one: the new file's
// connections never read or write the old file's log, and the old file's connections notice at
// their next write and close without touching the new file's log.
TEST(EmbeddedFile, AFileMovedOverTheNameNeverMeetsTheOldFilesLog) {
    dbtest::TempDatabase db;
    auto old = db.connect();
    old->execute(QStringLiteral("create table T (a integer)"));
    old->execute(QStringLiteral("insert into T values (1), (2), (3)"));  // still in the log

    dbtest::TempDatabase other;
    {
        auto o = other.connect();
        o->execute(QStringLiteral("create table T (a integer); insert into T values (7)"));
    }
    ASSERT_EQ(::rename(other.path().toUtf8().constData(), db.path().toUtf8().constData()), 0);
    auto fresh = db.connect();
    EXPECT_EQ(scalar(*fresh, QStringLiteral("select group_concat(a) from T")), "7");

    EXPECT_THROW(old->execute(QStringLiteral("insert into T values (4)")), plat::RuntimeError);
    fresh->execute(QStringLiteral("insert into T values (8)"));
    old.reset();
    fresh.reset();
    auto last = db.connect();
    EXPECT_EQ(scalar(*last, QStringLiteral("select group_concat(a) from (select a from T order "
                                           "by a)")),
              "7,8");
    EXPECT_EQ(scalar(*last, QStringLiteral("pragma integrity_check")), "ok");
}

// A write that was checked before the file was replaced and committed after it went into the
// old file, out of sight: it is reported as failed.
static void writeDuringReplacement(bool logged) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->execute(QStringLiteral("create table W (n integer)"));
    if (!logged) {
        EXPECT_EQ(scalar(*c, QStringLiteral("pragma journal_mode = 'delete'")), "delete");
    }
    dbtest::TempDatabase other;
    other.connect()->execute(QStringLiteral("create table W (n integer)"));
    bool replaced = false;
    c->setWatch(
        [&] {
            if (!replaced)
                replaced = ::rename(other.path().toUtf8().constData(),
                                    db.path().toUtf8().constData()) == 0;
        },
        0);
    try {
        c->execute(QStringLiteral(
            "with recursive s(x) as (select 1 union all select x + 1 from s where x < 600000) "
            "insert into W select x from s"));
        ADD_FAILURE() << "a write that reached only the replaced file was reported done";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains("deleted or replaced"))
            << e.description().toStdString();
    }
    ASSERT_TRUE(replaced) << "the statement ended before the watch ran";
    EXPECT_EQ(c->state(), ObjectState::Closed);
    EXPECT_EQ(scalar(*db.connect(), QStringLiteral("select count(*) from W")), "0");
}

// Also by a connection out of WAL mode, where no log tells that a commit wrote.
TEST(EmbeddedFile, AWriteDuringWhichTheFileIsReplacedIsReportedFailed) {
    for (const bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "WAL mode" : "out of WAL mode");
        writeDuringReplacement(logged);
    }
}

// A stream of writes while the file is replaced, with another connection idle on the old file:
// every write reported done is in the file that held the name when it was done (the old one is
// kept by a second link to look at), every one begun after the replacement is in the new file,
// and no row is in both.
TEST(EmbeddedFile, AStreamOfWritesAroundAReplacementLosesAndMixesNothing) {
    dbtest::TempDatabase db;
    db.connect()->execute(QStringLiteral("create table W (n integer)"));
    dbtest::TempDatabase other;
    other.connect()->execute(QStringLiteral("create table W (n integer); insert into W values (0)"));
    auto idle = db.connect();
    EXPECT_EQ(scalar(*idle, QStringLiteral("select count(*) from W")), "0");

    std::atomic<bool> replaced{false}, stop{false};
    std::atomic<int> doneCount{0}, doneAfterCount{0};
    std::vector<int> done, doneAfter;  // the writer's until it is joined
    std::thread writer([&] {
        std::unique_ptr<ClientConnection> c;
        for (int n = 1; !stop; ++n) {
            const bool after = replaced;
            try {
                if (!c || c->state() == ObjectState::Closed) c = db.connect();
                c->execute(QStringLiteral("insert into W values (%1)").arg(n));
                done.push_back(n);
                ++doneCount;
                if (after) {
                    doneAfter.push_back(n);
                    ++doneAfterCount;
                }
            } catch (const plat::RuntimeError&) {
            }
        }
    });
    const auto waitFor = [](const std::atomic<int>& count, int target) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count < target && std::chrono::steady_clock::now() < end) QThread::usleep(200);
    };
    waitFor(doneCount, 50);
    const QString kept = QFileInfo(db.path()).dir().filePath(QStringLiteral("kept.db"));
    ASSERT_EQ(::link(db.path().toUtf8().constData(), kept.toUtf8().constData()), 0);
    ASSERT_EQ(::rename(other.path().toUtf8().constData(), db.path().toUtf8().constData()), 0);
    replaced = true;
    waitFor(doneAfterCount, 50);
    stop = true;
    writer.join();
    idle.reset();

    const auto rows = [](const QString& path) {
        ClientConnection c;
        c.open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
        std::set<int> found;
        RowSet rs = c.execute(QStringLiteral("select n from W"));
        for (; !rs.eof(); rs.moveNext()) found.insert(rs.value(0).toInt32());
        EXPECT_EQ(scalar(c, QStringLiteral("pragma integrity_check")), "ok") << path.toStdString();
        return found;
    };
    const std::set<int> oldRows = rows(kept), newRows = rows(db.path());
    ASSERT_GE(doneAfter.size(), 50u);
    EXPECT_EQ(newRows.count(0), 1u);
    for (const int n : done)
        EXPECT_EQ(oldRows.count(n) + newRows.count(n), 1u) << "write " << n;
    for (const int n : doneAfter) EXPECT_EQ(newRows.count(n), 1u) << "write " << n;
    for (const int n : oldRows) EXPECT_EQ(newRows.count(n), 0u) << "old row " << n << " in the new file";
}

const char* const kRunaway =
    "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";

TEST(EmbeddedWatch, TickCancelsTheRunningStatement) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    int ticks = 0;
    c->setWatch(
        [&] {
            if (++ticks == 2) c->cancel();
        },
        0);
    try {
        c->execute(QString::fromUtf8(kRunaway));
        FAIL() << "the statement was not cancelled";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled);
    }
    EXPECT_EQ(ticks, 2);
    // The connection goes on; a cancel between statements stops nothing.
    c->cancel();
    EXPECT_EQ(scalar(*c, QStringLiteral("select 5")), "5");
}

// A statement waiting for another connection's lock is watched too: the tick goes on and a
// cancel ends the wait.
TEST(EmbeddedWatch, CancelEndsTheWaitForAnotherConnectionsLock) {
    dbtest::TempDatabase db;
    auto holder = db.connect();
    auto c = db.connect();
    holder->execute(QStringLiteral("create table L (v integer)"));
    holder->execute(QStringLiteral("begin tran"));
    holder->execute(QStringLiteral("insert into L values (1)"));
    int ticks = 0;
    c->setWatch(
        [&] {
            if (++ticks == 3) c->cancel();
        },
        0);
    try {
        c->execute(QStringLiteral("insert into L values (2)"));
        FAIL() << "the write did not wait for the lock";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled) << e.description().toStdString();
    }
    EXPECT_EQ(ticks, 3);
    holder->execute(QStringLiteral("commit tran"));
    c->setWatch({}, 0);
    c->execute(QStringLiteral("insert into L values (3)"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select group_concat(v) from L")), "1,3");
}

TEST(EmbeddedWatch, TimeLimitCancelsLikeTheUser) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->setWatch({}, 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        c->execute(QString::fromUtf8(kRunaway));
        FAIL() << "the statement ran past its limit";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    c->setWatch({}, 0);
    EXPECT_EQ(scalar(*c, QStringLiteral("select 6")), "6");
}

}  // namespace
