// The embedded engine through the client: every T-SQL form the system's statements use, batches,
// errors, and connections sharing one file.
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/SqlScript.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

const char* const kSchema =
    "create table tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA text, "
    "ENABLED integer, DESCRIPTION text, ALERT_TYPE text, ALERT_ID text, RuleGroup text collate "
    "nocase);"
    "create table tkiv_AlertOutput (OWNER_SPID integer, KEYWORD text collate nocase);"
    "create table Gen_Tables (TABLE_NAME text collate nocase, CODE text collate nocase, SUBSTITUTE "
    "text);"
    "insert into Gen_Tables values ('KIV_TASKCENTRE_SERVERS', 'main', 'srv;user;pw');\n"
    "go\n"
    "create procedure dbo.pkiv_calculate_fixed_text @id varchar(100), @auth varchar(100) as\n"
    "  select 'ID ' || @id || ' by ' || @auth;\n"
    "go\n"
    "create procedure pkiv_WriteSystemParams @name varchar(100), @value varchar(255) = 'none' as\n"
    "  create table if not exists System_Params (ParameterName text primary key collate nocase, "
    "ShortValue text);\n"
    "  insert into System_Params values (@name, @value)\n"
    "    on conflict (ParameterName) do update set ShortValue = excluded.ShortValue;\n";

class EmbeddedEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c = db.connect();
        c->execute(QString::fromUtf8(kSchema));
    }
    dbtest::TempDatabase db;
    std::unique_ptr<ClientConnection> c;
};

struct FormCase {
    const char* name;
    const char* setup;  // may be empty
    const char* query;
    const char* expected;  // first column of the first row
};

TEST_F(EmbeddedEngineTest, AcceptsTheTsqlForms) {
    const FormCase cases[] = {
        {"dbo-qualified and plain names address one table",
         "insert into dbo.tkiv_AlertOutput values (1, 'a'); insert into tkiv_AlertOutput values "
         "(2, 'b')",
         "select count(*) from dbo.TKIV_ALERTOUTPUT", "2"},
        {"delete without FROM", "insert into tkiv_AlertOutput values (7, 'x')",
         "delete dbo.tkiv_AlertOutput where OWNER_SPID = 7; select count(*) from tkiv_AlertOutput",
         "0"},
        {"statements without semicolons", "",
         "insert into tkiv_AlertOutput values (1, 'a') delete dbo.tkiv_AlertOutput where KEYWORD = "
         "'A' "
         "select count(*) from tkiv_AlertOutput",
         "0"},
        {"sysobjects lists user tables as U with uid 1", "",
         "select type || uid from dbo.sysobjects where lower(name) = 'tkiv_alertoutput'", "U1"},
        {"sysobjects lists procedures as P", "",
         "select count(*) from dbo.sysobjects where uid = 1 and type = 'P' and lower(name) = "
         "'pkiv_calculate_fixed_text'",
         "1"},
        {"engine tables stay out of the catalog", "",
         "select count(*) from sysobjects where name like 'kivsys%' or name like 'sqlite%'", "0"},
        {"sys.objects matches names without regard to case", "",
         "select count(*) from sys.objects where name = 'GEN_TABLES'", "1"},
        {"server info names SQL Server", "", "exec dbo.sp_server_info 1", "1"},
        {"guarded procedure call runs when the object exists", "",
         "if exists (select 1 from sys.objects where name = 'pkiv_calculate_fixed_text') begin "
         "exec dbo.pkiv_calculate_fixed_text '12''3', 'dbo' end",
         "ID 12'3 by dbo"},
        {"guarded query against a lookup table", "",
         "if exists (select 1 from sys.objects where name = 'Gen_Tables') begin select SUBSTITUTE "
         "from "
         "dbo.Gen_Tables where TABLE_NAME = 'KIV_TASKCENTRE_SERVERS' and CODE = 'MAIN' end",
         "srv;user;pw"},
        {"guard on a missing object runs nothing", "",
         "if exists (select 1 from sys.objects where name = 'Users') begin select 'ran' end",
         "<closed>"},
        {"if not exists creates once", "",
         "if not exists (select 1 from dbo.sysobjects where name = 'Extra') create table Extra "
         "(a); "
         "if not exists (select 1 from dbo.sysobjects where name = 'Extra') create table Extra "
         "(a); "
         "select count(*) from sysobjects where name = 'Extra'",
         "1"},
        {"if and else", "", "if 1 = 2 select 'then' else select 'else'", "else"},
        {"procedure by plain name with named and default arguments", "",
         "exec pkiv_WriteSystemParams @name = 'PEVO.KIV.Version'; "
         "select ShortValue from System_Params where ParameterName = 'pevo.kiv.version'",
         "none"},
        {"procedure writes through bound values", "",
         "execute dbo.pkiv_WriteSystemParams 'a', 'x''); drop table Gen_Tables; --'; "
         "select ShortValue || (select count(*) from Gen_Tables) from System_Params where "
         "ParameterName = 'a'",
         "x'); drop table Gen_Tables; --1"},
        {"literals and comments stay untouched", "",
         "select '@@spid' || 'exec x' || \"KEYWORD\" || 'delete dbo.T' /* @@spid */ "
         "from tkiv_AlertOutput -- exec nothing\n"
         "union all select 'none' limit 1",
         "none"},
        {"string literal holding T-SQL", "", "select 'if exists (select 1) begin @@spid end; go'",
         "if exists (select 1) begin @@spid end; go"},
        {"Unicode literal", "", "select N'Grüße 😀'", "Grüße 😀"},
        {"first result with columns wins over earlier counts", "",
         "insert into tkiv_AlertOutput values (1, 'a'); update tkiv_AlertOutput set KEYWORD = 'b'; "
         "select 'first'; select 'second'",
         "first"},
        {"statements after the result still run", "",
         "select 'r'; insert into tkiv_AlertOutput values (9, 'late'); "
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 9",
         "r"},
        {"go ends a batch inside one call", "", "select 1 as a where 0\ngo\nselect 'after go'",
         "<no row>"},
        {"T-SQL transactions are write transactions", "",
         "begin tran insert into tkiv_AlertOutput values (3, 'x') commit tran "
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 3",
         "1"},
        {"LEN ignores trailing blanks", "", "select len('ab  ')", "2"},
        {"@@version names SQL Server", "", "select @@version like 'Microsoft SQL Server%'", "1"},
        {"@@rowcount counts the last statement's rows", "",
         "insert into tkiv_AlertOutput values (1, 'a'), (2, 'b') select @@rowcount", "2"},
        {"views keep no dbo. in their stored text",
         "create view dbo.OwnRows as select KEYWORD from dbo.tkiv_AlertOutput where OWNER_SPID > 0",
         "select count(*) from dbo.sqlite_master where name = 'OwnRows' and sql not like '%dbo.%'",
         "1"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        c->execute(QStringLiteral("delete from tkiv_AlertOutput"));
        if (*t.setup) c->execute(QString::fromUtf8(t.setup));
        try {
            EXPECT_EQ(scalar(*c, QString::fromUtf8(t.query)), QString::fromUtf8(t.expected));
        } catch (const plat::RuntimeError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
}

TEST_F(EmbeddedEngineTest, QuotedNamesStayAsWritten) {
    RowSet rs =
        c->execute(QStringLiteral("select 1 as [@@spid], 2 as \"exec x\", 3 as [dbo.sysobjects]"));
    EXPECT_EQ(rs.fieldName(0), QStringLiteral("@@spid"));
    EXPECT_EQ(rs.fieldName(1), QStringLiteral("exec x"));
    EXPECT_EQ(rs.fieldName(2), QStringLiteral("dbo.sysobjects"));
}

TEST_F(EmbeddedEngineTest, SessionOptionsAndPrint) {
    c->execute(QStringLiteral(
        "create procedure dbo.noisy @a varchar(10) as set nocount on print @a select 'done'"));
    EXPECT_EQ(scalar(*c, QStringLiteral("set nocount on\nprint 'hello'\nexec noisy 'there'")),
              QStringLiteral("done"));
    ASSERT_EQ(c->errors().size(), 2u);
    EXPECT_EQ(c->errors()[0].description, QStringLiteral("hello"));
    EXPECT_EQ(c->errors()[0].number, 0);
    EXPECT_EQ(c->errors()[1].description, QStringLiteral("there"));
}

TEST_F(EmbeddedEngineTest, ServerInfoThirdColumnIsTheProductName) {
    RowSet rs = c->execute(QStringLiteral("exec dbo.sp_server_info 1"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(2).toText(), QStringLiteral("Microsoft SQL Server"));
}

TEST_F(EmbeddedEngineTest, IdentityAfterInsertInOneBatch) {
    const QString insert = QStringLiteral(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, "
        "RuleGroup) values ('select 1', 1, 'it''s', 'SQL', 'n', '') select @@identity");
    const QString first = scalar(*c, insert);
    const QString second = scalar(*c, insert);
    EXPECT_EQ(second.toInt(), first.toInt() + 1);
    EXPECT_EQ(
        scalar(*c, QStringLiteral("select DESCRIPTION from tkiv_AlertDefinitions where SEQN = ") +
                       second),
        QStringLiteral("it's"));
    // A statement that inserts nothing leaves @@identity as it was.
    EXPECT_EQ(scalar(*c, QStringLiteral(
                             "update tkiv_AlertDefinitions set ENABLED = 0; select @@identity")),
              second);
}

TEST_F(EmbeddedEngineTest, ProceduresAreReplacedAndDropped) {
    c->execute(QStringLiteral("create procedure dbo.p1 @a varchar(10) as select 'one ' || @a"));
    c->execute(QStringLiteral(
        "create procedure dbo.p1 (@a varchar(10), @b int = 5) as select 'two ' || @a || @b"));
    EXPECT_EQ(scalar(*c, QStringLiteral("exec p1 'x'")), QStringLiteral("two x5"));
    EXPECT_EQ(scalar(*c, QStringLiteral("exec dbo.p1 @b = 1, @a = 'y'")), QStringLiteral("two y1"));
    c->execute(QStringLiteral("drop procedure dbo.p1"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from sysobjects where name = 'p1'")),
              QStringLiteral("0"));
    c->execute(QStringLiteral("drop procedure if exists p1"));
}

// The engine keeps prepared statements by their text: running a text again must see what
// happened in between, on this connection and on another.
TEST_F(EmbeddedEngineTest, RepeatedTextsSeeSchemaAndDataChanges) {
    auto other = db.connect();
    const QString selectAll = QStringLiteral("select * from dbo.Shape");
    const QString count = QStringLiteral("select count(*) from Shape");
    c->execute(
        QStringLiteral("create table Shape (a text, b text); insert into Shape values (1, 2)"));
    // Twice: a text is kept from its second run on.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(c->execute(selectAll).fieldCount(), 2);
    EXPECT_EQ(scalar(*c, count), QStringLiteral("1"));

    // Re-created with other columns, here and by another connection.
    c->execute(
        QStringLiteral("drop table Shape; create table Shape (x text, y text, z text); "
                       "insert into Shape values ('p', 'q', 'r')"));
    RowSet rs = c->execute(selectAll);
    ASSERT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(rs.fieldName(2), QStringLiteral("z"));
    EXPECT_EQ(rs.value(2).toText(), QStringLiteral("r"));
    other->execute(QStringLiteral("drop table Shape; create table Shape (only text)"));
    rs = c->execute(selectAll);
    ASSERT_EQ(rs.fieldCount(), 1);
    EXPECT_EQ(rs.fieldName(0), QStringLiteral("only"));
    EXPECT_TRUE(rs.eof());

    // Rows another connection adds after a run are seen by the next run of the same text.
    other->execute(QStringLiteral("insert into Shape values ('n'), ('m')"));
    EXPECT_EQ(scalar(*c, count), QStringLiteral("2"));

    c->execute(QStringLiteral("drop table Shape"));
    try {
        c->execute(selectAll);
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("no such table")))
            << e.description().toStdString();
    }

    // A procedure re-created between two runs of the same call.
    const QString call = QStringLiteral("exec dbo.pv 'x'");
    c->execute(QStringLiteral("create procedure dbo.pv @a varchar(10) as select 'one ' || @a"));
    EXPECT_EQ(scalar(*c, call), QStringLiteral("one x"));
    other->execute(QStringLiteral("create procedure dbo.pv @a varchar(10) as select 'two ' || @a"));
    EXPECT_EQ(scalar(*c, call), QStringLiteral("two x"));
}

TEST_F(EmbeddedEngineTest, FailuresCarryTheEngineMessage) {
    struct ErrorCase {
        const char* sql;
        const char* expectedText;
    } cases[] = {
        {"select * from nope", "no such table: nope"},
        {"exec dbo.nope 'a'", "Could not find stored procedure 'nope'."},
        {"exec pkiv_calculate_fixed_text 'a'",
         "Procedure or function 'pkiv_calculate_fixed_text' expects parameter '@auth', which was "
         "not supplied."},
        {"exec pkiv_calculate_fixed_text 'a', 'b', 'c'", "too many arguments"},
        {"select @undeclared", "Must declare the scalar variable \"@undeclared\"."},
        {"if exists (select 1) begin select 1", "Incorrect syntax near 'end of batch'."},
        {"drop procedure nope", "Cannot drop the procedure 'nope'"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.sql);
        try {
            c->execute(QString::fromUtf8(t.sql));
            ADD_FAILURE() << "no error";
        } catch (const plat::RuntimeError& e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(t.expectedText)))
                << e.description().toStdString();
            ASSERT_FALSE(c->errors().empty());
            EXPECT_GT(c->errors().front().number, 0);
        }
        EXPECT_EQ(c->state(), ObjectState::Open);
    }
    // Statements before the failing one have run.
    EXPECT_THROW(c->execute(QStringLiteral(
                     "insert into tkiv_AlertOutput values (4, 'k'); select * from nope")),
                 plat::RuntimeError);
    EXPECT_EQ(
        scalar(*c, QStringLiteral("select count(*) from tkiv_AlertOutput where OWNER_SPID = 4")),
        QStringLiteral("1"));
}

TEST_F(EmbeddedEngineTest, RowsOfOneConnectionAreInvisibleToAnother) {
    auto other = db.connect();
    const QString own = scalar(*c, QStringLiteral("select @@spid"));
    const QString theirs = scalar(*other, QStringLiteral("select @@spid"));
    EXPECT_NE(own, theirs);
    c->execute(QStringLiteral(
        "insert into dbo.tkiv_AlertOutput (OWNER_SPID, KEYWORD) values (@@spid, 'mine')"));
    other->execute(QStringLiteral("delete from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid"));
    EXPECT_EQ(
        scalar(*other, QStringLiteral(
                           "select count(*) from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")),
        QStringLiteral("0"));
    EXPECT_EQ(scalar(*c, QStringLiteral(
                             "select KEYWORD from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")),
              QStringLiteral("mine"));
}

TEST_F(EmbeddedEngineTest, BatchWithoutColumnsGivesAClosedRowSet) {
    RowSet rs = c->execute(QStringLiteral(
        "insert into tkiv_AlertOutput values (1, 'a'); delete from tkiv_AlertOutput"));
    EXPECT_FALSE(rs.isOpen());
    RowSet empty = c->execute(QStringLiteral("select KEYWORD from tkiv_AlertOutput"));
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.fieldCount(), 1);
    EXPECT_TRUE(empty.eof());
}

TEST_F(EmbeddedEngineTest, RowSetReadsTypesAndNamesWithoutRegardToCase) {
    RowSet rs;
    rs.open(QStringLiteral("select 1 as Num, 2.5 as Real, 'x' as Txt, null as Empty"), *c);
    EXPECT_EQ(rs.value(QStringLiteral("num")).type(), plat::Value::Type::Int);
    EXPECT_EQ(rs.value(QStringLiteral("REAL")).toDouble(), 2.5);
    EXPECT_EQ(rs.value(QStringLiteral("txt")).toText(), QStringLiteral("x"));
    EXPECT_TRUE(rs.value(3).isNull());
    EXPECT_EQ(rs.fieldName(1), QStringLiteral("Real"));
}

TEST(EmbeddedConnection, OpensExistingFilesOnlyAndHidesThePassword) {
    QTemporaryDir dir;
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
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(c->state(), ObjectState::Closed);
    EXPECT_THROW(c->execute(QStringLiteral("select 1")), plat::RuntimeError);
}

// The client masks the password wherever an engine's message would show it.
TEST(EmbeddedConnection, PasswordInAFailingStatementIsMasked) {
    dbtest::TempDatabase db;
    ClientConnection c;
    c.open(db.connectionString(QStringLiteral("Hunter2")));
    try {
        c.execute(QStringLiteral("select * from Hunter2"));
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("no such table: ********"));
        EXPECT_EQ(c.errors().front().description, QStringLiteral("no such table: ********"));
    }
    ClientConnection shortPassword;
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
    EXPECT_TRUE(c->errors().empty());
    c->close();
    EXPECT_EQ(c->state(), ObjectState::Closed);
    c->open(db.connectionString());  // re-opening a closed connection works
    EXPECT_EQ(scalar(*c, QStringLiteral("select 'again'")), QStringLiteral("again"));
}

TEST(EmbeddedConnection, CreateRefusesAnExistingFile) {
    dbtest::TempDatabase db;
    EXPECT_THROW(EmbeddedEngine::createDatabase(db.path()), plat::RuntimeError);
}

TEST(ConnectionStringTest, EngineChoiceAndValues) {
    struct {
        const char* source;
        bool embedded;
    } choices[] = {{"alerts.db", true},  {"C:/data/ALERTS.DB", true}, {"file:alerts?mode=ro", true},
                   {"FILE:x", true},     {"sqlserver01", false},      {"host\\instance", false},
                   {"host,1433", false}, {"alerts.dbx", false},       {"", false}};
    for (const auto& t : choices)
        EXPECT_EQ(ConnectionString::isEmbeddedDataSource(QString::fromUtf8(t.source)), t.embedded)
            << t.source;

    const ConnectionString cs(
        QStringLiteral("Provider=MSDASQL;Application Name=KIV;data source=S;Initial Catalog=D;User "
                       "ID=U;Password='p;w''x'"));
    EXPECT_EQ(cs.value(QStringLiteral("Data Source")), QStringLiteral("S"));
    EXPECT_EQ(cs.value(QStringLiteral("initial catalog")), QStringLiteral("D"));
    EXPECT_EQ(cs.value(QStringLiteral("Password")), QStringLiteral("p;w'x"));
    EXPECT_EQ(cs.value(QStringLiteral("Absent")), QString());

    // A value put in with quoteValue reads back whole, whatever it holds.
    for (const char* raw :
         {"plain", "p;Data Source=evil", "{braced}x", "'quoted'", "\"dq", " pad ", "a}b;c", ""}) {
        const QString value = QString::fromUtf8(raw);
        const ConnectionString built(QStringLiteral("Data Source=S;Password=") +
                                     ConnectionString::quoteValue(value) +
                                     QStringLiteral(";User ID=U"));
        EXPECT_EQ(built.value(QStringLiteral("Password")), value) << raw;
        EXPECT_EQ(built.value(QStringLiteral("Data Source")), QStringLiteral("S")) << raw;
        EXPECT_EQ(built.value(QStringLiteral("User ID")), QStringLiteral("U")) << raw;
    }
    EXPECT_EQ(ConnectionString::quoteValue(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(SqlScriptTest, BatchesEndAtLinesOfGoAlone) {
    EXPECT_EQ(
        SqlScript::batches(QStringLiteral("create table t (a int)\ngo\n  GO \r\n"
                                          "select 'go'\ngo\n\ngo\ninsert t values (1) go")),
        (QStringList{QStringLiteral("create table t (a int)\n"), QStringLiteral("\nselect 'go'\n"),
                     QStringLiteral("\ninsert t values (1) go")}));
    EXPECT_TRUE(SqlScript::batches(QStringLiteral(" \ngo\n")).isEmpty());
}

TEST(SqlScriptTest, GoInsideLiteralsNamesAndCommentsDoesNotSplit) {
    const QString script = QStringLiteral(
        "select 'a\ngo\nb' as [x\ngo\n]\n"
        "/* a comment\ngo\n */ select 1 -- go\n"
        "go 3\n"
        "select 2\n"
        "go 0\n");
    const std::vector<SqlScript::Batch> batches = SqlScript::split(script);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].text, QStringLiteral("select 'a\ngo\nb' as [x\ngo\n]\n"
                                              "/* a comment\ngo\n */ select 1 -- go\n"));
    EXPECT_EQ(batches[0].repeat, 3);
    // "go 0" repeats nothing: it is no separator, and the text is left to the engine.
    EXPECT_EQ(batches[1].text, QStringLiteral("\nselect 2\ngo 0\n"));
    EXPECT_EQ(batches[1].repeat, 1);
    EXPECT_EQ(SqlScript::batches(script).size(), 4);
}

TEST_F(EmbeddedEngineTest, BatchSeparatorsInsideOneExecuteSplitAsInScripts) {
    c->execute(QStringLiteral("insert into tkiv_AlertOutput values (1, 'go\ngo')\ngo 3\n"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from tkiv_AlertOutput where KEYWORD = "
                                        "'go' || char(10) || 'go'")),
              QStringLiteral("3"));
}

TEST_F(EmbeddedEngineTest, ExecuteAllGivesEveryResultAndCount) {
    const std::vector<StatementResult> results = c->executeAll(
        QStringLiteral("create table t (a int); insert into t values (1), (2), (3);"
                       "select a from t where a < 3; update t set a = a + 10 where a > 1;"
                       "delete from t where a = 99; select count(*) as n, max(a) as m from t;"
                       "exec dbo.pkiv_calculate_fixed_text '7', 'me'"));
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].rowsAffected, 3);  // the create before it leaves no count
    EXPECT_EQ(results[1].rows.recordCount(), 2);
    EXPECT_EQ(results[2].rowsAffected, 2);
    EXPECT_FALSE(results[2].rows.isOpen());
    EXPECT_EQ(results[3].rowsAffected, 0);
    ASSERT_TRUE(results[4].rows.isOpen());
    EXPECT_EQ(results[4].rows.fieldName(1), QStringLiteral("m"));
    EXPECT_EQ(results[4].rows.value(1).toText(), QStringLiteral("13"));
    EXPECT_EQ(results[5].rows.value(0).toText(), QStringLiteral("ID 7 by me"));
    // execute still gives the first result with columns.
    EXPECT_EQ(scalar(*c, QStringLiteral("update t set a = 0; select 'x'; select 'y'")),
              QStringLiteral("x"));
}

// Several processes on one file: numbers unique across processes, and concurrent writers wait
// for each other instead of failing.
TEST(EmbeddedProcesses, SpidsAreUniqueAcrossProcesses) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    const QString own = scalar(*c, QStringLiteral("select @@spid"));
    QProcess a, b;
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
    const auto writer = dbtest::runKivSql(
        {QStringLiteral("-S"), db.path(), QStringLiteral("--quiet"), QStringLiteral("-Q"),
         QStringLiteral("insert into dbo.tkiv_AlertOutput values (@@spid, 'theirs'); select "
                        "count(*) as n from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")});
    ASSERT_EQ(writer.exitCode, 0) << writer.err.toStdString();
    EXPECT_EQ(writer.out.split(QLatin1Char('\n')).value(1), QStringLiteral("1"));
    EXPECT_EQ(
        scalar(*c, QStringLiteral(
                       "select count(*) from dbo.tkiv_AlertOutput where OWNER_SPID = @@spid")),
        QStringLiteral("0"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from dbo.tkiv_AlertOutput")),
              QStringLiteral("0"));
}

TEST(EmbeddedProcesses, ConcurrentWritersDoNotFail) {
    dbtest::TempDatabase db;
    db.connect()->execute(QStringLiteral("create table W (who text, n integer)"));
    QTemporaryDir dir;
    auto writeScript = [&](const QString& who) {
        const QString path = dir.filePath(who + QStringLiteral(".sql"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 150; ++i)
            f.write(QStringLiteral("begin tran\nselect count(*) from W\ninsert into W values "
                                   "('%1', %2)\ncommit tran\ngo\n")
                        .arg(who)
                        .arg(i)
                        .toUtf8());
        return path;
    };
    const QString sa = writeScript(QStringLiteral("a"));
    const QString sb = writeScript(QStringLiteral("b"));
    QProcess a, b;
    dbtest::startKivSql(a, {QStringLiteral("-S"), db.path(), QStringLiteral("-i"), sa});
    dbtest::startKivSql(b, {QStringLiteral("-S"), db.path(), QStringLiteral("-i"), sb});
    const auto ra = dbtest::finish(a);
    const auto rb = dbtest::finish(b);
    EXPECT_EQ(ra.exitCode, 0) << ra.err.toStdString();
    EXPECT_EQ(rb.exitCode, 0) << rb.err.toStdString();
    auto c = db.connect();
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from W")), QStringLiteral("300"));
}

TEST(KivSql, PrintsRowSetsAndFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.db"));
    ASSERT_EQ(dbtest::runKivSql({QStringLiteral("--create"), QStringLiteral("-S"), path}).exitCode,
              0);
    const auto ok =
        dbtest::runKivSql({QStringLiteral("-S"), path, QStringLiteral("-Q"),
                           QStringLiteral("select 'a' as first, null as second, 3 as third")});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, QStringLiteral("first\tsecond\tthird\na\tNULL\t3\n"));
    const auto bad = dbtest::runKivSql(
        {QStringLiteral("-S"), path, QStringLiteral("-Q"), QStringLiteral("select * from nope")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("Msg "))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral(": no such table: nope"))) << bad.err.toStdString();
    EXPECT_NE(dbtest::runKivSql({QStringLiteral("--create"), QStringLiteral("-S"), path}).exitCode,
              0);
}

}  // namespace

// @@rowcount after each kind of statement, read by the statement after it (which stores it).
TEST_F(EmbeddedEngineTest, RowcountCountsEveryStatementsRows) {
    c->execute(QStringLiteral(
        "create table Counted (n integer); create table Numbers (v integer);"
        "insert into Numbers values (1), (2), (3);"
        "create procedure dbo.four as select 1 union all select 2 union all select 3 union all "
        "select 4"));
    struct RowcountCase {
        const char* name;
        const char* statements;
        const char* expected;
    };
    const RowcountCase cases[] = {
        {"rows inserted", "insert into Numbers values (4), (5)", "2"},
        {"rows updated", "update Numbers set v = v where v > 1", "2"},
        {"no row deleted", "delete dbo.Numbers where v = 99", "0"},
        {"rows of the batch's result", "select v from Numbers", "3"},
        {"rows of a select after the result", "select 1; select v from Numbers where v < 3", "2"},
        {"rows of a procedure's select", "exec dbo.four", "4"},
        {"a table made after a write", "insert into Numbers values (7); create table X (a int)",
         "0"},
        {"a transaction's end", "begin tran update Numbers set v = v commit tran", "0"},
        {"a session option", "select v from Numbers set nocount on", "0"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        c->execute(
            QStringLiteral("delete from Counted; drop table if exists X; delete from "
                           "Numbers where v > 3"));
        // Three times: the text runs fresh, then compiled and kept, then from the cache.
        for (int run = 0; run < 3; ++run) {
            c->execute(QString::fromUtf8(t.statements) +
                       QStringLiteral("\ninsert into Counted values (@@rowcount)"));
            EXPECT_EQ(scalar(*c, QStringLiteral("select n from Counted")),
                      QString::fromUtf8(t.expected));
            c->execute(
                QStringLiteral("delete from Counted; drop table if exists X; delete from "
                               "Numbers where v > 3"));
        }
    }
}

// A text runs fresh, then is kept compiled with its prepared statements: every run must see the
// session's values and the changes made between runs as a fresh run would.
TEST_F(EmbeddedEngineTest, KeptBatchesSeeTheSessionAndChangesOfEachRun) {
    auto other = db.connect();
    c->execute(QStringLiteral("create table Kept (v text); create table Shape (a text)"));
    const QString identity =
        QStringLiteral("insert into Kept values ('x') select @@identity, @@rowcount");
    const QString rowcount =
        QStringLiteral("update Kept set v = v where v = 'x' select @@rowcount");
    const QString call = QStringLiteral("exec dbo.pv 'x'");
    const QString shape = QStringLiteral("select * from dbo.Shape");
    const QString spid = QStringLiteral("select @@spid");
    const QString ownSpid = scalar(*c, spid), otherSpid = scalar(*other, spid);
    ASSERT_NE(ownSpid, otherSpid);
    QString lastIdentity;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        RowSet rs = c->execute(identity);
        EXPECT_EQ(rs.value(1).toText(), QStringLiteral("1"));
        if (run > 1) {
            EXPECT_EQ(rs.value(0).toInt32(), lastIdentity.toInt() + 1);
        }
        lastIdentity = rs.value(0).toText();
        EXPECT_EQ(scalar(*c, rowcount), QString::number(run));

        other->execute(QStringLiteral("create procedure dbo.pv @a varchar(10) as select '%1 ' "
                                      "|| @a")
                           .arg(run));
        EXPECT_EQ(scalar(*c, call), QStringLiteral("%1 x").arg(run));

        EXPECT_EQ(c->execute(shape).fieldCount(), run);
        other->execute(QStringLiteral("alter table Shape add column c%1 text").arg(run));

        EXPECT_EQ(scalar(*c, spid), ownSpid);
        EXPECT_EQ(scalar(*other, spid), otherSpid);
    }
}

// A kept text's values and names are shared with its last run's where they are the same: every
// run still shows what the table holds then.
TEST_F(EmbeddedEngineTest, KeptTextsShowTheValuesAndNamesOfEachRun) {
    c->execute(QStringLiteral("create table Vals (k integer primary key, v)"));
    const QString all = QStringLiteral("select v from Vals order by k");
    const struct {
        const char* change;
        std::vector<const char*> shown;  // "NULL" for a null
    } runs[] = {
        {"insert into Vals values (1, 'abc'), (2, 'Grüße')", {"abc", "Grüße"}},
        {"select 1", {"abc", "Grüße"}},
        {"update Vals set v = 'abd' where k = 1", {"abd", "Grüße"}},
        {"update Vals set v = 'longer text' where k = 1", {"longer text", "Grüße"}},
        {"update Vals set v = null where k = 2", {"longer text", "NULL"}},
        {"update Vals set v = 7 where k = 1", {"7", "NULL"}},
        {"insert into Vals values (0, 'first')", {"first", "7", "NULL"}},
        {"delete from Vals where k = 0", {"7", "NULL"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.change);
        c->execute(QString::fromUtf8(run.change));
        RowSet rs = c->execute(all);
        std::vector<QString> shown;
        for (; !rs.eof(); rs.moveNext())
            shown.push_back(rs.value(0).isNull() ? QStringLiteral("NULL") : rs.value(0).toText());
        std::vector<QString> expected;
        for (const char* v : run.shown) expected.push_back(QString::fromUtf8(v));
        EXPECT_EQ(shown, expected);
    }
    // A column renamed by another connection: as many columns, another name.
    const QString star = QStringLiteral("select * from Vals");
    for (int run = 0; run < 2; ++run) EXPECT_EQ(c->execute(star).fieldName(1), "v");
    db.connect()->execute(QStringLiteral("alter table Vals rename column v to w"));
    EXPECT_EQ(c->execute(star).fieldName(1), "w");
}

// A string over memory it does not own may change between runs while it stays at the same place:
// each run runs what it says then.
TEST_F(EmbeddedEngineTest, AStringOverForeignMemoryRunsWhatItSaysEachTime) {
    std::u16string text = u"select 'one'";
    const QString over = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                              static_cast<qsizetype>(text.size()));
    for (int run = 0; run < 3; ++run) EXPECT_EQ(scalar(*c, over), QStringLiteral("one"));
    text.replace(8, 3, u"two");
    EXPECT_EQ(scalar(*c, over), QStringLiteral("two"));
}

// Every text run more than once stays prepared, however many there are, until the memory bound;
// past it the texts used least recently go first.
TEST(EmbeddedEngineCache, KeepsEveryRepeatedTextWithinItsBound) {
    dbtest::TempDatabase db;
    EmbeddedEngine engine;
    std::vector<DriverMessage> messages;
    engine.open(ConnectionString(db.connectionString()), 15, 30, messages);
    engine.execute(QStringLiteral("create table T (k integer primary key, v text)"), messages);
    constexpr int kTexts = 600;
    auto text = [](int k) { return QStringLiteral("select v from dbo.T where k = %1").arg(k); };
    auto runAll = [&] {
        for (int k = 0; k < kTexts; ++k) engine.execute(text(k), messages);
    };
    runAll();
    runAll();
    const size_t compiled = engine.cacheStatistics().compiled;
    EXPECT_GE(engine.cacheStatistics().keptTexts, size_t{kTexts});
    runAll();
    EXPECT_EQ(engine.cacheStatistics().compiled, compiled) << "a kept text was compiled again";

    const size_t budget = engine.cacheStatistics().memory / 4;
    engine.setCacheBudget(budget);
    EXPECT_LE(engine.cacheStatistics().memory, budget);
    EXPECT_LT(engine.cacheStatistics().keptTexts, size_t{kTexts / 2});
    const size_t before = engine.cacheStatistics().compiled;
    engine.execute(text(kTexts - 1), messages);  // used last: kept
    EXPECT_EQ(engine.cacheStatistics().compiled, before);
    engine.execute(text(0), messages);  // used first: dropped
    EXPECT_EQ(engine.cacheStatistics().compiled, before + 1);
    engine.close();
}
