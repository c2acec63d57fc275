// The embedded engine when its file is deleted or replaced under a connection: no write reported
// done is lost or lands in a file nobody sees, and a new file never meets the old file's log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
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
    other.connect()->execute(
        QStringLiteral("create table W (n integer); insert into W values (0)"));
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
    for (const int n : done) EXPECT_EQ(oldRows.count(n) + newRows.count(n), 1u) << "write " << n;
    for (const int n : doneAfter) EXPECT_EQ(newRows.count(n), 1u) << "write " << n;
    for (const int n : oldRows)
        EXPECT_EQ(newRows.count(n), 0u) << "old row " << n << " in the new file";
}

}  // namespace
