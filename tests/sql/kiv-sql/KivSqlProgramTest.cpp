// kiv-sql as its users run it: scripts with several results, counts and GO lines through -i and
// -Q, the output file, exit statuses and what a failure prints.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/db/EmbeddedEngine.h"

namespace {

// A status of -1 stands for a program that crashed, which has no exit code of its own.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs kiv-sql with `input` as its standard input and collects what it printed. Tests without
// input give it an empty one.
ProgramRun kivSql(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.setProgram(QStringLiteral(KIV_SQL_PATH));
    p.setArguments(args);
    p.start();
    p.write(input);
    // Closing the channel is what gives kiv-sql the end of its input. Without it, a run that reads
    // its script from standard input would wait for more until the time ran out.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets a new directory with an empty database, so tables made by one test aren't there
// for the next. The directory goes away with the fixture.
class KivSqlProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        db = dir.filePath(QStringLiteral("t.db"));
        plat::db::EmbeddedEngine::createDatabase(db);
    }
    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a
        // function that returns one. The file is flushed and closed when f goes out of scope,
        // before the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir dir;
    QString db;
};

// A batch that ends in a string literal holding a "go" line, then GO 2 and two result sets.
const QByteArray kScript =
    "create table t (k int, v text)\n"
    "go\n"
    "insert into t values (1, 'first\n"
    "go\n"
    "still the first')\n"
    "GO 2\n"
    "update t set k = 2 where rowid = 2; select count(*) as n from t; select k, v from t\n";

}  // namespace

TEST_F(KivSqlProgram, PrintsEveryResultAndCountThroughFileAndQuery) {
    // Creating the table prints no count. GO 2 runs the insert twice, for the first two counts,
    // and the update gives the third. The last batch has no GO after it and is run by the end of
    // the script. A blank line parts the two result sets, and line breaks inside a value are
    // printed as a backslash and an n, so each row stays on one line.
    const QString expected = QStringLiteral(
        "(1 row affected)\n"
        "(1 row affected)\n"
        "(1 row affected)\n"
        "n\n2\n(1 row affected)\n"
        "\n"
        "k\tv\n"
        "1\tfirst\\ngo\\nstill the first\n"
        "2\tfirst\\ngo\\nstill the first\n"
        "(2 rows affected)\n");
    const ProgramRun viaFile = kivSql({"-S", db, "-i", writeFile("s.sql", kScript)});
    EXPECT_EQ(viaFile.status, 0) << viaFile.err.toStdString();
    EXPECT_EQ(viaFile.out, expected);

    // The script creates its table, so a second run against the first database would fail. The -Q
    // run gets a database of its own.
    plat::db::EmbeddedEngine::createDatabase(dir.filePath(QStringLiteral("q.db")));
    const ProgramRun viaQuery =
        kivSql({"-S", dir.filePath(QStringLiteral("q.db")), "-Q", QString::fromUtf8(kScript)});
    EXPECT_EQ(viaQuery.status, 0) << viaQuery.err.toStdString();
    EXPECT_EQ(viaQuery.out, expected);
}

TEST_F(KivSqlProgram, CsvOutputFileAndQuietCounts) {
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    // With neither -i nor -Q, the script comes from standard input.
    const ProgramRun r = kivSql({"-S", db, "--csv", "-o", out, "--quiet"},
                                "create table t (v text); insert into t values ('a,\"b\"'), "
                                "('tab\there\nnext'), (null); select v from t\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Rows go to the -o file and --quiet drops the counts, so nothing is left for standard output.
    EXPECT_TRUE(r.out.isEmpty());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF. The value a,"b" is quoted with its inner quotes doubled. The one with a
    // line break is quoted too and keeps its tab and break as they are, unlike the tabular output.
    // The null becomes an empty line.
    EXPECT_EQ(f.readAll(), QByteArray("v\r\n\"a,\"\"b\"\"\"\r\n\"tab\there\nnext\"\r\n\r\n"));
}

// Status 2 stands for a command line that can't be used, and 1 for a failure while doing the work.
// Help that was asked for goes to standard output with status 0, complaints to standard error.
TEST_F(KivSqlProgram, ExitStatusesAndWhereMessagesGo) {
    const ProgramRun help = kivSql({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: kiv-sql")));
    EXPECT_TRUE(help.err.isEmpty());

    const ProgramRun unknown = kivSql({"-S", db, "-Z"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Unknown option 'Z'")))
        << unknown.err.toStdString();

    const ProgramRun noQuery = kivSql({"-S", db, "-Q"});
    EXPECT_EQ(noQuery.status, 2);
    EXPECT_TRUE(noQuery.err.contains(QStringLiteral("Missing value after '-Q'")));

    // A failing batch stops the run: what ran before it, in its batch too, stays printed, nothing
    // after it runs, and the report names the script, the batch and the statement's line.
    const ProgramRun failed = kivSql({"-S", db, "-Q",
                                      "select 1 as a\ngo\nselect 2 as b\nselect * from nowhere\n"
                                      "go\nselect 3 as c"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, QStringLiteral("a\n1\n(1 row affected)\n\nb\n2\n(1 row affected)\n"));
    // The line is counted from the start of the script, not of the batch: the failing select is
    // the second line of batch 2 but the fourth of the text.
    EXPECT_EQ(failed.err, QStringLiteral("Msg 1: no such table: nowhere\n"
                                         "kiv-sql: the -Q text, batch 2, line 4\n"));

    // A password attached to -P is refused, and the message points to the environment variable
    // instead.
    const ProgramRun password = kivSql({"-S", db, "-Psecret", "-Q", "select 1"});
    EXPECT_EQ(password.status, 2);
    EXPECT_TRUE(password.err.contains(QStringLiteral("KIV_SQL_PASSWORD")))
        << password.err.toStdString();
    // The message must not repeat the password, since error output often ends up in logs.
    EXPECT_FALSE(password.err.contains(QStringLiteral("secret")));

    // The command line itself is sound here, so an unreadable script counts as a failed run with
    // status 1.
    const ProgramRun missing = kivSql({"-S", db, "-i", dir.filePath(QStringLiteral("none.sql"))});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Msg 2: Cannot read")));
}

// Stands outside the fixture because --create needs a path where no database exists yet.
TEST(KivSqlCreate, PrintsRowSetsAndFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.db"));
    ASSERT_EQ(kivSql({QStringLiteral("--create"), QStringLiteral("-S"), path}).status, 0);
    const auto ok = kivSql({QStringLiteral("-S"), path, QStringLiteral("-Q"),
                            QStringLiteral("select 'a' as first, null as second, 3 as third")});
    EXPECT_EQ(ok.status, 0);
    // A null is printed as NULL in tabular output, where the CSV form leaves it empty.
    EXPECT_EQ(ok.out, QStringLiteral("first\tsecond\tthird\na\tNULL\t3\n(1 row affected)\n"));
    const auto bad = kivSql(
        {QStringLiteral("-S"), path, QStringLiteral("-Q"), QStringLiteral("select * from nope")});
    EXPECT_NE(bad.status, 0);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("Msg "))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral(": no such table: nope"))) << bad.err.toStdString();
    // Creating over the existing database has to fail.
    EXPECT_NE(kivSql({QStringLiteral("--create"), QStringLiteral("-S"), path}).status, 0);
}

// FreeTDS reports an unknown server in several records; the specific ones must not be lost
// behind the general "Unable to connect to data source".
TEST(KivSqlOdbc, FailedConnectionShowsEveryRecordTheDriversReasonFirst) {
    if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so")))
        GTEST_SKIP() << "FreeTDS ODBC driver not installed";
    // Names under .invalid are reserved and never resolve, so the failure comes from the name
    // lookup without a real server being involved.
    const ProgramRun r = kivSql({"-S", "kiv-no-such-host.invalid", "-Q", "select 1"});
    EXPECT_EQ(r.status, 1);
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An assertion, because lines[0] is read further down.
    ASSERT_GE(lines.size(), 2) << r.err.toStdString();
    // The driver's specific reasons (with numbers of their own) come before its general one.
    const qsizetype reason = r.err.indexOf(QStringLiteral("Unknown host machine name."));
    const qsizetype general = r.err.indexOf(QStringLiteral("Unable to connect to data source"));
    EXPECT_GE(reason, 0) << r.err.toStdString();
    // indexOf gives -1 for a missing text, so this also fails when the general message isn't there
    // at all.
    EXPECT_GT(general, reason) << r.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Msg 200"))) << r.err.toStdString();
    // Every line has to be a record with its own number, so a message split over two lines would
    // fail here.
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("Msg ")));
}
