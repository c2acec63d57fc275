// The embedded engine through the client: every T-SQL form the system's statements use, batches,
// procedures, results and errors.
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionFactory.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

// The "go" lines are needed: a procedure's body runs to the end of its batch, so without them the
// second "create procedure" would belong to the first one's body. The "collate nocase" columns let
// tests look up 'MAIN' where 'main' is stored. pkiv_WriteSystemParams creates its table on first
// use and updates the value when the name is already there, so it can be called repeatedly.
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

// Gives each test a new database with the schema above and one open connection, so tests do not
// see each other's rows.
class EmbeddedEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c = db.connect();
        c->execute(QString::fromUtf8(kSchema));
    }
    // Declared before c so that it is destroyed after it: the connection closes before the
    // directory is removed.
    dbtest::TempDatabase db;
    std::unique_ptr<ClientConnection> c;
};

// One row of the table in AcceptsTheTsqlForms. The expected text may also be a marker of scalar:
// "<closed>" for a batch without columns, "<no row>" for an empty result.
struct FormCase {
    const char* name;
    const char* setup;  // may be empty
    const char* query;
    const char* expected;  // first column of the first row
};

TEST_F(EmbeddedEngineTest, AcceptsTheTsqlForms) {
    // In the row on bound values the argument is x'); drop table Gen_Tables; -- and is stored as
    // plain text. The query appends the row count of Gen_Tables, which is still 1, hence the
    // ending "--1". In the first nested row two "begin tran" bring the depth to 2, the inner
    // commit lowers it to 1, and the rollback then undoes the insert, so 0 rows are left. With a
    // second commit in place of the rollback the depth reaches 0 and the row stays.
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
        // Nested as on a server: the inner commit only counts, a rollback ends them all.
        {"an inner transaction's commit keeps the outer one open",
         "begin tran begin tran insert into tkiv_AlertOutput values (4, 'x') commit tran "
         "rollback tran",
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 4", "0"},
        {"a transaction left open inside another is rolled back with it",
         "begin tran begin tran insert into tkiv_AlertOutput values (5, 'x') rollback tran",
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 5", "0"},
        {"the outermost commit commits",
         "begin tran begin tran insert into tkiv_AlertOutput values (6, 'x') commit tran "
         "commit tran",
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 6", "1"},
        {"LEN ignores trailing blanks", "", "select len('ab  ')", "2"},
        {"@@version names SQL Server", "", "select @@version like 'Microsoft SQL Server%'", "1"},
        {"@@rowcount counts the last statement's rows", "",
         "insert into tkiv_AlertOutput values (1, 'a'), (2, 'b') select @@rowcount", "2"},
        {"views keep no dbo. in their stored text",
         "create view dbo.OwnRows as select KEYWORD from dbo.tkiv_AlertOutput where OWNER_SPID > 0",
         "select count(*) from dbo.sqlite_master where name = 'OwnRows' and sql not like '%dbo.%'",
         "1"},
        {"a bare commit ends a transaction", "",
         "begin transaction; insert into tkiv_AlertOutput values (8, 'x'); commit; "
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 8",
         "1"},
        {"a bare commit ends a procedure's transaction",
         "create procedure pkiv_tx as begin transaction; insert into tkiv_AlertOutput values (10, "
         "'p'); commit",
         "exec pkiv_tx; select count(*) from tkiv_AlertOutput where OWNER_SPID = 10", "1"},
        // A pragma's value is a word whatever it reads as (`delete`, `on`), never a statement.
        {"pragma set to a word", "pragma foreign_keys = on", "pragma foreign_keys", "1"},
        {"pragma value followed by a statement", "", "pragma foreign_keys = off select 'next'",
         "next"},
        // Out of WAL mode from here: every commit is looked for without a log.
        {"journal mode set to a statement word", "", "pragma journal_mode = delete", "delete"},
        {"writes commit out of WAL mode",
         "begin transaction; insert into tkiv_AlertOutput values (11, 'x'); commit; "
         "exec pkiv_WriteSystemParams 'delete-mode'",
         "select count(*) from tkiv_AlertOutput where OWNER_SPID = 11", "1"},
        {"journal mode back to WAL", "", "pragma journal_mode = wal", "wal"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // Runs before the setup, so a row's counts start from zero whatever the rows before it
        // inserted.
        c->execute(QStringLiteral("delete from tkiv_AlertOutput"));
        // Outside the try block on purpose of the flow: an error in a setup ends the whole test,
        // while an error in a query is reported for its row and the loop goes on.
        if (*t.setup) c->execute(QString::fromUtf8(t.setup));
        try {
            // Both sides go through UTF-8, which the Unicode row needs for its umlauts and its
            // character outside the 16-bit range.
            EXPECT_EQ(scalar(*c, QString::fromUtf8(t.query)), QString::fromUtf8(t.expected));
        } catch (const plat::RuntimeError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
}

// Outside quotes these three texts have a meaning to the engine: a session value, a procedure call
// and a qualified catalog name. As bracketed or double-quoted names they must reach the result
// unchanged.
TEST_F(EmbeddedEngineTest, QuotedNamesStayAsWritten) {
    RowSet rs =
        c->execute(QStringLiteral("select 1 as [@@spid], 2 as \"exec x\", 3 as [dbo.sysobjects]"));
    EXPECT_EQ(rs.fieldName(0), QStringLiteral("@@spid"));
    EXPECT_EQ(rs.fieldName(1), QStringLiteral("exec x"));
    EXPECT_EQ(rs.fieldName(2), QStringLiteral("dbo.sysobjects"));
}

// Streamed: each outcome as it comes, PRINT in its place, binary data in SQL Server's 0x form,
// and what came before a failing statement still handed over.
TEST_F(EmbeddedEngineTest, StreamedBatchHandsOverEachOutcome) {
    dbtest::RecordingSink sink;
    EXPECT_THROW(
        c->executeStreamed(QStringLiteral("create table s (a int, b blob)\n"
                                          "insert into s values (1, x'00ff10'), (2, null)\n"
                                          "print 'between'\n"
                                          "select a, b from s order by a\n"
                                          "exec sp_server_info 1\n"
                                          "select * from nowhere"),
                           sink),
        plat::RuntimeError);
    // The "create table" leaves no event, so the insert's count comes first. PRINT appears between
    // that count and the rows, where it stands in the batch.
    EXPECT_EQ(sink.events.mid(0, 6), (QStringList{"count 2", "info between", "columns a,b",
                                                  "row 1|0x00FF10", "row 2|NULL", "end 2"}));
    // Six events from above and three for sp_server_info (its columns, one row and its end) make
    // nine. The failing select adds none.
    EXPECT_EQ(sink.events.size(), 9)
        << sink.events.join('\n').toStdString();  // sp_server_info's row
    // Lines count from 1 within the text. The last entry is the failure, whatever messages came
    // before it.
    EXPECT_EQ(c->errors().back().line, 6);
}

TEST_F(EmbeddedEngineTest, SessionOptionsAndPrint) {
    // The body has no semicolons, so the engine has to find where "set nocount on", "print @a" and
    // the select each begin.
    c->execute(QStringLiteral(
        "create procedure dbo.noisy @a varchar(10) as set nocount on print @a select 'done'"));
    EXPECT_EQ(scalar(*c, QStringLiteral("set nocount on\nprint 'hello'\nexec noisy 'there'")),
              QStringLiteral("done"));
    // PRINT texts end up in the connection's message list in the order they ran: the batch's own
    // first, then the procedure's. Their number is 0, while the failures tested below have a
    // number above 0.
    ASSERT_EQ(c->errors().size(), 2u);
    EXPECT_EQ(c->errors()[0].description, QStringLiteral("hello"));
    EXPECT_EQ(c->errors()[0].number, 0);
    EXPECT_EQ(c->errors()[1].description, QStringLiteral("there"));
}

TEST_F(EmbeddedEngineTest, ServerInfoThirdColumnIsTheProductName) {
    RowSet rs = c->execute(QStringLiteral("exec dbo.sp_server_info 1"));
    ASSERT_EQ(rs.recordCount(), 1);
    // Columns count from 0, so value(2) is the third one.
    EXPECT_EQ(rs.value(2).toText(), QStringLiteral("Microsoft SQL Server"));
}

TEST_F(EmbeddedEngineTest, IdentityAfterInsertInOneBatch) {
    const QString insert = QStringLiteral(
        "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, "
        "RuleGroup) values ('select 1', 1, 'it''s', 'SQL', 'n', '') select @@identity");
    // The insert and the select form one batch. execute gives the first result with columns, so
    // the insert's count is passed over and scalar reads @@identity.
    const QString first = scalar(*c, insert);
    const QString second = scalar(*c, insert);
    // SEQN is an autoincrement key and nothing else inserts between the two runs, so the second
    // number is one higher.
    EXPECT_EQ(second.toInt(), first.toInt() + 1);
    // Looks the row up by the number just returned, which shows that @@identity is the key of that
    // row. The doubled quote in 'it''s' is stored as one.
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
    // Creating a procedure under a name that exists replaces it, here with another parameter list,
    // which may also stand in parentheses.
    c->execute(QStringLiteral(
        "create procedure dbo.p1 (@a varchar(10), @b int = 5) as select 'two ' || @a || @b"));
    // @b is left out and takes its default 5, so the parts 'two ', 'x' and 5 join to "two x5".
    EXPECT_EQ(scalar(*c, QStringLiteral("exec p1 'x'")), QStringLiteral("two x5"));
    // Named arguments are matched by name and not by place: @a gets 'y' and @b gets 1 although
    // they come in reverse.
    EXPECT_EQ(scalar(*c, QStringLiteral("exec dbo.p1 @b = 1, @a = 'y'")), QStringLiteral("two y1"));
    c->execute(QStringLiteral("drop procedure dbo.p1"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from sysobjects where name = 'p1'")),
              QStringLiteral("0"));
    // The procedure is already gone. With "if exists" that is no error, while a plain drop of an
    // unknown name fails, as FailuresCarryTheEngineMessage shows.
    c->execute(QStringLiteral("drop procedure if exists p1"));
}

TEST_F(EmbeddedEngineTest, ProcedureBodiesDeclareTheirOwnVariables) {
    // The body declares @v itself. If its variables were shared with the caller, the call from a
    // batch that has its own @v would fail as a second declaration, and so would the second call.
    // The expected 6 is 3 * 2 from the first call, since execute gives the first result.
    c->execute(QStringLiteral(
        "create procedure dbo.p2 @a int as begin declare @v int = @a * 2; select @v end"));
    // The body's @v is not the batch's, and each call starts without the last call's.
    EXPECT_EQ(scalar(*c, QStringLiteral("declare @v int = 1; exec p2 3; exec p2 4")),
              QStringLiteral("6"));
    // Back in the batch, its own variables and their types are in effect again.
    auto all = c->executeAll(
        QStringLiteral("declare @v varchar(2) = 'ab'; exec p2 5; set @v = 'z' + @v; select @v"));
    // The procedure's select and the final select give the two results; "declare" and "set" leave
    // none.
    ASSERT_EQ(all.size(), 2u);
    // 'z' + 'ab' is "zab", cut to the two characters of varchar(2). An int type left over from the
    // procedure's @v would not give this.
    EXPECT_EQ(all[1].rows.value(0).toText(), QStringLiteral("za"));
    c->execute(QStringLiteral("drop procedure p2"));
}

TEST_F(EmbeddedEngineTest, FailuresCarryTheEngineMessage) {
    // The expected texts are searched for within the message, so they may be just a part of it.
    // The row with two declares shows that a name counts as taken across statements of one batch,
    // and the "begin" without its "end" is reported at the end of the batch.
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
        {"set @undeclared = 1", "Must declare the scalar variable \"@undeclared\"."},
        {"print @undeclared", "Must declare the scalar variable \"@undeclared\"."},
        {"exec pkiv_calculate_fixed_text @undeclared",
         "Must declare the scalar variable \"@undeclared\"."},
        {"declare @a int; declare @b int, @a varchar(3)",
         "The variable name '@a' has already been declared."},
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
            // Ends the test when the list is empty, because front() on an empty vector is
            // undefined.
            ASSERT_FALSE(c->errors().empty());
            EXPECT_GT(c->errors().front().number, 0);
        }
        // A failed statement does not close the connection, and the next row of the table relies
        // on that.
        EXPECT_EQ(c->state(), ObjectState::Open);
    }
    // Statements before the failing one have run.
    EXPECT_THROW(c->execute(QStringLiteral(
                     "insert into tkiv_AlertOutput values (4, 'k'); select * from nope")),
                 plat::RuntimeError);
    // The batch is not one transaction: the insert before the failing select stays. A caller that
    // needs all or nothing has to use "begin tran".
    EXPECT_EQ(
        scalar(*c, QStringLiteral("select count(*) from tkiv_AlertOutput where OWNER_SPID = 4")),
        QStringLiteral("1"));
}

TEST_F(EmbeddedEngineTest, RowsOfOneConnectionAreInvisibleToAnother) {
    auto other = db.connect();
    const QString own = scalar(*c, QStringLiteral("select @@spid"));
    const QString theirs = scalar(*other, QStringLiteral("select @@spid"));
    // Both connections live in this process, so the number belongs to the connection and not to
    // the process.
    EXPECT_NE(own, theirs);
    c->execute(QStringLiteral(
        "insert into dbo.tkiv_AlertOutput (OWNER_SPID, KEYWORD) values (@@spid, 'mine')"));
    // The delete is limited to the other connection's own number, so it must leave the row written
    // above in place.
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
    // Both statements give counts and no columns, so there is no result to open.
    RowSet rs = c->execute(QStringLiteral(
        "insert into tkiv_AlertOutput values (1, 'a'); delete from tkiv_AlertOutput"));
    EXPECT_FALSE(rs.isOpen());
    RowSet empty = c->execute(QStringLiteral("select KEYWORD from tkiv_AlertOutput"));
    // An empty table still gives an open row set with its column and no rows. Callers can thus
    // tell "no rows" from "no result" by isOpen, as scalar does.
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.fieldCount(), 1);
    EXPECT_TRUE(empty.eof());
}

TEST_F(EmbeddedEngineTest, RowSetReadsTypesAndNamesWithoutRegardToCase) {
    RowSet rs;
    // The row set runs the statement itself, an alternative to taking what execute returns.
    rs.open(QStringLiteral("select 1 as Num, 2.5 as Real, 'x' as Txt, null as Empty"), *c);
    EXPECT_EQ(rs.value(QStringLiteral("num")).type(), plat::Value::Type::Int);
    EXPECT_EQ(rs.value(QStringLiteral("REAL")).toDouble(), 2.5);
    EXPECT_EQ(rs.value(QStringLiteral("txt")).toText(), QStringLiteral("x"));
    EXPECT_TRUE(rs.value(3).isNull());
    // Lookup ignores case, but the name is handed back as the statement wrote it.
    EXPECT_EQ(rs.fieldName(1), QStringLiteral("Real"));
}

TEST_F(EmbeddedEngineTest, BatchSeparatorsInsideOneExecuteSplitAsInScripts) {
    // The second line of the literal begins with "go" but belongs to the string, so it must not
    // split the batch. The real separator "go 3" runs the insert three times.
    c->execute(QStringLiteral("insert into tkiv_AlertOutput values (1, 'go\ngo')\ngo 3\n"));
    // The line break is built with char(10), which keeps a "go" line out of this query and checks
    // that the stored text kept its break.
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
    // Seven statements give six results, because the "create table" adds none.
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].rowsAffected, 3);  // the create before it leaves no count
    // Of the values 1, 2 and 3 two are below 3.
    EXPECT_EQ(results[1].rows.recordCount(), 2);
    EXPECT_EQ(results[2].rowsAffected, 2);
    // A count has no columns, so its row set stays closed; that is how a caller tells the two
    // kinds of result apart.
    EXPECT_FALSE(results[2].rows.isOpen());
    // A delete that matches nothing still gets its place in the list, with a count of 0.
    EXPECT_EQ(results[3].rowsAffected, 0);
    ASSERT_TRUE(results[4].rows.isOpen());
    EXPECT_EQ(results[4].rows.fieldName(1), QStringLiteral("m"));
    // The update turned 2 and 3 into 12 and 13, so the largest value is 13.
    EXPECT_EQ(results[4].rows.value(1).toText(), QStringLiteral("13"));
    EXPECT_EQ(results[5].rows.value(0).toText(), QStringLiteral("ID 7 by me"));
    // execute still gives the first result with columns.
    EXPECT_EQ(scalar(*c, QStringLiteral("update t set a = 0; select 'x'; select 'y'")),
              QStringLiteral("x"));
}

// @@rowcount after each kind of statement, read by the statement after it (which stores it).
TEST_F(EmbeddedEngineTest, RowcountCountsEveryStatementsRows) {
    // Numbers starts as 1, 2, 3, and the expected counts below build on that. Counted takes the
    // value of @@rowcount, so a later call can read it.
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
    // "v > 1" matches 2 and 3, so the update counts 2. In the row with two selects, execute gives
    // the first one's result, yet the rows of the second must still be counted: 1 and 2, so 2.
    // Creating a table, ending a transaction and setting an option put the count back to 0,
    // whatever the statement before them did.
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
        // Restores the start state in case an earlier row changed it: the rows add the values 4, 5
        // and 7, all above 3, so 1, 2 and 3 remain.
        c->execute(
            QStringLiteral("delete from Counted; drop table if exists X; delete from "
                           "Numbers where v > 3"));
        // Three times: the text runs fresh, then compiled and kept, then from the cache.
        for (int run = 0; run < 3; ++run) {
            // The storing insert is part of the same batch and comes directly after the tested
            // statements, since a statement in between would change @@rowcount.
            c->execute(QString::fromUtf8(t.statements) +
                       QStringLiteral("\ninsert into Counted values (@@rowcount)"));
            EXPECT_EQ(scalar(*c, QStringLiteral("select n from Counted")),
                      QString::fromUtf8(t.expected));
            // Repeated after each run: otherwise the second "create table X" would fail, and the
            // query above could read the count stored by an earlier run.
            c->execute(
                QStringLiteral("delete from Counted; drop table if exists X; delete from "
                               "Numbers where v > 3"));
        }
    }
}

}  // namespace
