// A database file moved over the name at the worst moments of opening and closing a
// connection. A file-system layer (HookVfs) moves the file, or opens and writes through another
// connection, from inside SQLite's own work at the moment in question. In every case: a write
// reported done is in the file that held the name when it was done, a connection reads only its
// own file's log, and both files pass their integrity check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <future>
#include <set>

#include "DbTestSupport.h"
#include "HookVfs.h"
#include "platform/RuntimeError.h"

using namespace plat::db;
using dbtest::HookVfs;
using dbtest::scalar;

namespace {

class ReplacedFile : public ::testing::Test {
  protected:
    ReplacedFile() {
        db.connect()->execute(QStringLiteral("create table W (n integer)"));
        other.connect()->execute(
            QStringLiteral("create table W (n integer); insert into W values (0)"));
    }

    // Keeps the current file under a second name, to look at it once it is replaced.
    void keepCurrent() {
        ASSERT_EQ(::link(db.path().toUtf8().constData(), kept.toUtf8().constData()), 0);
    }
    // Moves the other file over the name.
    void replace() {
        ASSERT_EQ(::rename(other.path().toUtf8().constData(), db.path().toUtf8().constData()), 0);
    }
    // The numbers in W of the file at `path`, checked for integrity first.
    static std::set<int> rows(const QString& path) {
        ClientConnection c;
        c.open(QStringLiteral("Provider=MSDASQL;Data Source=") + path);
        EXPECT_EQ(scalar(c, QStringLiteral("pragma integrity_check")), "ok") << path.toStdString();
        std::set<int> found;
        RowSet rs = c.execute(QStringLiteral("select n from W"));
        for (; !rs.eof(); rs.moveNext()) found.insert(rs.value(0).toInt32());
        return found;
    }

    HookVfs hooks;
    dbtest::TempDatabase db;
    dbtest::TempDatabase other;
    QString kept = QFileInfo(db.path()).dir().filePath(QStringLiteral("kept.db"));
};

// Opening reads the file at the name and then opens the name: a file moved in between would be
// read with the old file's log, whose frames are then pages of the wrong file.
TEST_F(ReplacedFile, MovedWhileAConnectionOpensIsOpenedWithoutTheOldLog) {
    auto writer = db.connect();
    writer->execute(QStringLiteral("insert into W values (1)"));  // in the log only
    keepCurrent();
    hooks.armOnce(HookVfs::Point::OpenMainFile, [&] { replace(); });
    auto fresh = db.connect();
    ASSERT_TRUE(hooks.fired());
    EXPECT_EQ(scalar(*fresh, QStringLiteral("select group_concat(n) from W")), "0");
    fresh->execute(QStringLiteral("insert into W values (2)"));
    fresh.reset();
    writer.reset();
    EXPECT_EQ(rows(kept), std::set<int>({1}));
    EXPECT_EQ(rows(db.path()), std::set<int>({0, 2}));
}

// The file moved right after a connection opened it, before its first write: the connection
// must know its file as the one it opened, not as the one now at the name.
TEST_F(ReplacedFile, MovedRightAfterOpeningTheConnectionsWritesAreNotReportedDone) {
    keepCurrent();
    hooks.armOnce(HookVfs::Point::WalWrite, [&] { replace(); });  // the session row's write
    auto c = db.connect();
    ASSERT_TRUE(hooks.fired());
    bool done = false;
    try {
        c->execute(QStringLiteral("insert into W values (5)"));
        done = true;
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains("deleted or replaced"))
            << e.description().toStdString();
    }
    c.reset();
    if (done) {
        EXPECT_EQ(rows(db.path()).count(5), 1u) << "a write reported done is not there";
    }
    EXPECT_EQ(rows(kept), std::set<int>());
}

// The last connection of a file closes: SQLite looks whether the file moved, copies the log into
// it and removes the log and index by name. Moved right after that look, the names are the
// new file's as soon as another connection opens it: what that connection committed must stay.
TEST_F(ReplacedFile, MovedWhileTheLastConnectionClosesLeavesTheNewFilesLogAlone) {
    auto last = db.connect();
    last->execute(QStringLiteral("insert into W values (1)"));
    keepCurrent();
    std::unique_ptr<ClientConnection> early;
    std::future<void> opened;
    hooks.armOnce(HookVfs::Point::ShmUnmapDelete, [&] {
        replace();
        opened = std::async(std::launch::async, [&] {
            early = db.connect();
            early->execute(QStringLiteral("insert into W values (2)"));
        });
        // The opening may wait for the closing to end; then it goes on afterwards.
        opened.wait_for(std::chrono::seconds(1));
    });
    last.reset();
    ASSERT_TRUE(hooks.fired());
    opened.get();
    // Opened while the early connection is still open: it must see the early one's write.
    auto later = db.connect();
    EXPECT_EQ(scalar(*later, QStringLiteral("select group_concat(n) from (select n from W "
                                            "order by n)")),
              "0,2");
    later.reset();
    early.reset();
    EXPECT_EQ(rows(kept), std::set<int>({1}));
    EXPECT_EQ(rows(db.path()), std::set<int>({0, 2}));
}

// Moved between the connection's own look before closing and SQLite's: SQLite then neither
// copies the log into the file nor removes it, and the log's name is the new file's.
TEST_F(ReplacedFile, MovedWhileTheLastConnectionClosesKeepsItsWritesInItsFile) {
    auto last = db.connect();
    last->execute(QStringLiteral("insert into W values (1)"));
    keepCurrent();
    hooks.armOnce(HookVfs::Point::HasMovedLook, [&] { replace(); });
    last.reset();
    ASSERT_TRUE(hooks.fired());
    EXPECT_EQ(rows(kept), std::set<int>({1}));
    EXPECT_EQ(rows(db.path()), std::set<int>({0}));
}

// A connection of a deleted file closes: no log is left under the name, where a file put back
// later (perhaps with the same file number) would meet it.
TEST_F(ReplacedFile, ADeletedFilesLastConnectionLeavesNoLogBehind) {
    auto last = db.connect();
    last->execute(QStringLiteral("insert into W values (1)"));
    keepCurrent();
    ASSERT_TRUE(QFile::remove(db.path()));
    last.reset();
    EXPECT_FALSE(QFile::exists(db.path() + "-wal"));
    EXPECT_FALSE(QFile::exists(db.path() + "-shm"));
    EXPECT_EQ(rows(kept), std::set<int>({1}));
}

}  // namespace
