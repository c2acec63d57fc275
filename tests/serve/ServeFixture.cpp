/*
 * Prepares the sample database and changes it for the tests. Clients are made by running kiv-serve
 * with the same arguments a test's server gets, while rules are inserted directly by SQL. Both
 * helpers return what a test needs later, the token or the rule's number.
 */
#include "ServeFixture.h"

#include <gtest/gtest.h>

#include "platform/LiteralFilling.h"

namespace test {

SampleService::SampleService() {
    db_.runScript(EmbeddedDatabase::sqlDirectory() +
                  QStringLiteral("/sample/sample_association.sql"));
}

QStringList SampleService::arguments(const QStringList& more) const {
    return QStringList{QStringLiteral("-S"), db_.dataSource(), QStringLiteral("--key-file"),
                       keyFile()} +
           more;
}

std::string SampleService::addClient(const QString& name, const QString& groups) {
    const CommandResult r = runServe(
        arguments({QStringLiteral("--add-client"), name, QStringLiteral("--groups"), groups}));
    // A failure is recorded but does not stop the test, which goes on with whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return r.out.trimmed().toStdString();
}

int SampleService::addRule(const QString& group, const QString& criteria) {
    // Rules contain quotes of their own, so both texts are turned into SQL literals first.
    db_.exec(
        QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, "
                       "DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup) values (%1, 1, 'test', "
                       "'SQL', 'TEST', %2)")
            .arg(plat::LiteralFilling::literal(criteria), plat::LiteralFilling::literal(group)));
    // The highest number is taken to be the row just inserted, so nothing else may add rules
    // meanwhile.
    return db_.scalar(QStringLiteral("select max(SEQN) from dbo.tkiv_AlertDefinitions")).toInt();
}

QJsonObject json(const HttpReply& reply) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
}

}  // namespace test
