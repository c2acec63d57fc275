// The shared connection on real engines when the database goes away for a while and comes
// back: the embedded file moved away, a local PostgreSQL server stopped (through ODBC). Each use
// while it is away shows one box; the first use after it is back works without one.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <memory>

#include "DataFixture.h"
#include "kiv/data/modSubroutines.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/db/ClientConnection.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"
#include "support/PgServer.h"

using namespace modSubroutines;

namespace test {
namespace {

class Reconnect : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModuleState();
        plat::db::ConnectionFactory::setMaker({});
    }
    void TearDown() override {
        ResetModuleState();
        plat::db::ConnectionFactory::setMaker({});
    }
    // Runs one use of the database; the boxes it showed.
    QStringList use(const QString& sql, bool* ran = nullptr) {
        desktop.clear();
        const bool done = Exec_SQL_No_Return(sql);
        if (ran) *ran = done;
        const auto texts = desktop.messageTexts();
        return QStringList(texts.begin(), texts.end());
    }
    // Two uses while the database is away, then `bringBack()`: the first use tells what went
    // wrong in one box, the second that it could not reconnect, and the use after the return
    // works without a box. Writes 1 and 2 must not land, 3 must.
    void awayForTwoUsesAndBack(const std::function<void()>& bringBack) {
        bool ran = true;
        EXPECT_EQ(use("insert into dbo.Seen values (1)", &ran).size(), 1);
        EXPECT_FALSE(ran);
        EXPECT_EQ(use("insert into dbo.Seen values (2)", &ran),
                  QStringList{"KIV lost its connection and tried to reconnect but could not."});
        EXPECT_FALSE(ran);
        bringBack();
        EXPECT_EQ(use("insert into dbo.Seen values (3)", &ran), QStringList{});
        EXPECT_TRUE(ran);
    }

    plat::RecordingDesktopServices desktop;
};

TEST_F(Reconnect, EmbeddedFileAwayForAUseAndBack) {
    EmbeddedDatabase db;
    db.acknowledgeHostChanges();
    db.exec("create table dbo.Seen (N int)");
    ASSERT_TRUE(InitializeConnection(db.dataSource(), "IMIS", "JSMITH_IMIS", "pw", 9));
    ASSERT_TRUE(desktop.events().empty()) << desktop.messageTexts().front().toStdString();

    const QString away = db.dataSource() + ".away";
    ASSERT_TRUE(QFile::rename(db.dataSource(), away));
    // The write notices the file is gone; the next use finds no file to open again.
    awayForTwoUsesAndBack([&] { ASSERT_TRUE(QFile::rename(away, db.dataSource())); });
    EXPECT_EQ(db.scalar("select group_concat(N) from dbo.Seen"), "3");
}

// The real ODBC engine on a throwaway PostgreSQL server, behind a connection that answers the
// one start-up check PostgreSQL cannot run (the server product); every other statement,
// the version and object checks included, goes to the server.
class AnsweringServerInfo : public plat::db::Connection {
  public:
    void open(const QString& connectionString) override {
        real_.setConnectionTimeout(connectionTimeout());
        real_.open(connectionString);
    }
    void close() override { real_.close(); }
    plat::db::ObjectState state() const override { return real_.state(); }
    plat::db::RowSet execute(const QString& sql, plat::db::CommandOptions options) override {
        if (sql == "exec dbo.sp_server_info 1")
            return plat::db::RowSet::fromCells({"id", "name", "value"},
                                               {plat::Value(1LL), plat::Value("DBMS_NAME"),
                                                plat::Value("Microsoft SQL Server")});
        return real_.execute(sql, options);
    }

  private:
    plat::db::ClientConnection real_;
};

TEST_F(Reconnect, PostgresServerDownForAUseAndBack) {
    dbtest::odbc();  // the private driver list, before the first ODBC call
    dbtest::PgServer server;
    QString why;
    if (!server.start(&why)) {
        if (why.contains("not installed")) GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    dbtest::odbc().addDataSource(
        "kivpgreconnect",
        QStringLiteral("Driver=PostgreSQL\nServername=%1\nPort=5432\nDatabase=postgres\n")
            .arg(server.socketDir()));
    {
        plat::db::ClientConnection setup;
        setup.open("Provider=MSDASQL;Data Source=kivpgreconnect;User ID=postgres;Password=");
        setup.execute(
            "create schema dbo; "
            "create table dbo.sysobjects (name text, type text, uid int); "
            "insert into dbo.sysobjects values ('tkiv_AlertDefinitions', 'U', 1), "
            "('tkiv_AlertOutput', 'U', 1), ('pkiv_WriteSystemParams', 'P', 1), "
            "('pkiv_calculate_fixed_text', 'P', 1); "
            "create table dbo.System_Params (ParameterName text, ShortValue text); "
            "create table dbo.Seen (N int)");
        setup.execute(QStringLiteral("insert into dbo.System_Params values ('PEVO.KIV.Version', "
                                     "'%1'), ('PEVO.KIV.Imis_Version', '20'), "
                                     "('System_Control.Version', '20'), "
                                     "('PEVO.KIV.Imis_Checksum', 'C'), "
                                     "('System_Control.Checksum', 'C')")
                          .arg(LibraryVersionText()));
    }
    plat::db::ConnectionFactory::setMaker([] { return std::make_unique<AnsweringServerInfo>(); });
    ASSERT_TRUE(InitializeConnection("kivpgreconnect", "", "postgres", "", 9));
    ASSERT_TRUE(desktop.events().empty()) << desktop.messageTexts().front().toStdString();

    server.stop();
    // The statement finds the link broken; the next use finds no server to open again.
    awayForTwoUsesAndBack([&] { ASSERT_TRUE(server.startAgain(&why)) << why.toStdString(); });
    ReleaseConnection();
    plat::db::ClientConnection check;
    check.open("Provider=MSDASQL;Data Source=kivpgreconnect;User ID=postgres;Password=");
    plat::db::RowSet rs = check.execute("select string_agg(N::text, ',') from dbo.Seen");
    EXPECT_EQ(rs.value(0).toText(), "3");
}

}  // namespace
}  // namespace test
