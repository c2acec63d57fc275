// The embedded engine's kept batches: a text run again, from the same string or another, gives
// what a fresh run gives, and the kept texts stay within their memory bound.
#include <gtest/gtest.h>

#include <string>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/EmbeddedEngine.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

class EmbeddedCache : public ::testing::Test {
  protected:
    void SetUp() override { c = db.connect(); }
    dbtest::TempDatabase db;
    std::unique_ptr<ClientConnection> c;
};

// The engine keeps prepared statements by their text: running a text again must see what
// happened in between, on this connection and on another.
TEST_F(EmbeddedCache, RepeatedTextsSeeSchemaAndDataChanges) {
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

// A text runs fresh, then is kept compiled with its prepared statements: every run must see the
// session's values and the changes made between runs as a fresh run would.
TEST_F(EmbeddedCache, KeptBatchesSeeTheSessionAndChangesOfEachRun) {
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
TEST_F(EmbeddedCache, KeptTextsShowTheValuesAndNamesOfEachRun) {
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
TEST_F(EmbeddedCache, AStringOverForeignMemoryRunsWhatItSaysEachTime) {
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

// A text with "?" markers is compiled once for every set of values; each statement of the batch
// (also an `if`'s condition and a part repeated by "go N") binds the values meant for it, in
// the order of the text, as text.
TEST(EmbeddedBoundValues, MarkersTakeTheirValuesAndTheTextIsCompiledOnce) {
    dbtest::TempDatabase db;
    EmbeddedEngine engine;
    std::vector<DriverMessage> messages;
    engine.open(ConnectionString(db.connectionString()), 15, 30, messages);
    engine.execute(QStringLiteral("create table T (ID text primary key, N integer); "
                                  "insert into T values ('A1', 1), ('B2', 2), ('C''3', 3)"),
                   messages);
    const QString batch = QStringLiteral(
        "if exists (select 1 from T where ID = ?) select N, ? as U from T where ID = ?\n"
        "else select -1, ? as U\n");
    const size_t before = engine.cacheStatistics().compiled;
    struct Run {
        QString id, user, n;
    };
    const Run runs[] = {{"A1", "u1", "1"}, {"C'3", "u2", "3"}, {"zz", "u3", "-1"},
                        {"B2", "", "2"},   {"A1", "u1", "1"}};
    for (const Run& r : runs) {
        RowSet rs = engine.executeBound(batch, {r.id, r.user, r.id, r.user}, messages);
        ASSERT_TRUE(rs.isOpen());
        EXPECT_EQ(rs.value(0).toText(), r.n) << r.id.toStdString();
        EXPECT_EQ(rs.value(1).toText(), r.user);
    }
    // Compiled at its first run and again when kept at its second, as any text.
    EXPECT_EQ(engine.cacheStatistics().compiled, before + 2);
    // A bound text compares with an integer column as the literal does.
    EXPECT_EQ(engine.executeBound(QStringLiteral("select ID from T where N = ?"), {"2"}, messages)
                  .value(0)
                  .toText(),
              QStringLiteral("B2"));
    // Repeated parts bind the same values again.
    RowSet rs = engine.executeBound(
        QStringLiteral("create temp table R (v text)\ngo\ninsert into R values (?)\ngo 3\n"
                       "select count(*), min(v) from R where v = ?"),
        {"x", "x"}, messages);
    EXPECT_EQ(rs.value(0).toText(), QStringLiteral("3"));
    // A marker without a value fails as an undeclared variable does.
    try {
        engine.executeBound(QStringLiteral("select ?, ?"), {"one"}, messages);
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"?\""))) << e.description().toStdString();
    }
    engine.close();
}

}  // namespace
