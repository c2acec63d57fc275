// The T-SQL of rules on the embedded engine, through kiv-sql as an administrator tries it: every
// case of the table gives SQL Server's documented result, and every failure SQL Server's message
// or the engine's naming of what it does not support.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/db/EmbeddedEngine.h"
#include "support/TsqlCases.h"

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Outcome kivSql(const QString& db, const QString& script) {
    QProcess p;
    p.setProgram(QStringLiteral(KIV_SQL_PATH));
    p.setArguments({"-S", db, "-h", "-1"});
    p.start();
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class TsqlDialect : public ::testing::Test {
  protected:
    void SetUp() override {
        db = dir.filePath(QStringLiteral("t.db"));
        plat::db::EmbeddedEngine::createDatabase(db);
        const Outcome setup = kivSql(db, QString::fromUtf8(tsqlcases::kSetup));
        ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
    }
    QTemporaryDir dir;
    QString db;
};

TEST_F(TsqlDialect, EveryCaseGivesSqlServersResult) {
    // One batch for each case, all in one run: one line of output each.
    QString script;
    for (const tsqlcases::Case& c : tsqlcases::kValues)
        script += QStringLiteral("%1\nselect %2\ngo\n")
                      .arg(QString::fromUtf8(c.prefix), QString::fromUtf8(c.expr));
    const Outcome run = kivSql(db, script);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), static_cast<qsizetype>(std::size(tsqlcases::kValues)));
    for (size_t k = 0; k < std::size(tsqlcases::kValues); ++k)
        EXPECT_EQ(lines[static_cast<qsizetype>(k)].toStdString(), tsqlcases::kValues[k].expected)
            << tsqlcases::kValues[k].prefix << " select " << tsqlcases::kValues[k].expr;
}

TEST_F(TsqlDialect, FailuresSaySoInsteadOfAnotherAnswer) {
    for (const tsqlcases::Failure& f : tsqlcases::kFailures) {
        const Outcome run = kivSql(db, QString::fromUtf8(f.sql));
        EXPECT_EQ(run.status, 1) << f.sql;
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Msg %1: %2").arg(f.number).arg(QString::fromUtf8(f.message))))
            << f.sql << "\n"
            << run.err.toStdString();
        EXPECT_EQ(run.out, QString()) << f.sql;
    }
}

}  // namespace
