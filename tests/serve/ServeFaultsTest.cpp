// kiv-serve under faults and load, over real HTTP: each request sees only its own rows of the
// output table while others run at once, rules past the request's deadline or the
// administrator's time limit are cancelled and reported, a client that leaves cancels its run,
// and SIGTERM lets the requests in progress finish before the service ends its sessions and
// exits 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <atomic>
#include <thread>

#include "ServeFixture.h"

namespace test {
namespace {

// A rule that takes a while: it counts to `n` (about a second for 3 000 000 here).
QString slowRule(int n) {
    return QStringLiteral(
               "with recursive n(i) as (select 1 union all select i + 1 from n where "
               "i < %1) select 'Slow' as KEYWORD, count(*) as DESCRIPTION from n")
        .arg(n);
}

const QString kFastRule = QStringLiteral("select 'Fast' as KEYWORD, {id} as DESCRIPTION");

// Writes a row naming the record into the output table, looks a while at the table, then
// returns nothing: the alert comes from the output table alone.
const QString kWritingRule = QStringLiteral(
    "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, KEYWORD, DESCRIPTION) "
    "select @@spid, 'ID', {id}, 'Mine ' || {id}, (select count(*) from dbo.tkiv_AlertOutput)");

QJsonArray alertsOf(const HttpReply& r) {
    return json(r)["alerts"].toArray();
}

// Two processes on one embedded database file, with several workers each.
TEST(ServeFaults, EachRequestSeesOnlyItsOwnOutputRowsUnderConcurrency) {
    SampleService sample;
    sample.addRule("ISO", kWritingRule);
    const std::string token = sample.addClient("c", "ISO");
    ServeProcess server(sample.arguments({"--workers", "3"}));
    ServeProcess second(sample.arguments({"--workers", "2"}));
    std::atomic<int> wrong{0}, answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&, t] {
            HttpClient client(t % 2 ? second.port() : server.port());
            for (int k = 0; k < 25; ++k) {
                const QString id = QStringLiteral("%1-%2").arg(t).arg(k);
                const HttpReply r =
                    client.get("/api/v1/alerts?group=ISO&id=" + id.toStdString(), token);
                const QJsonArray list = alertsOf(r);
                ++answered;
                if (r.status != 200 || list.size() != 1 ||
                    list[0].toObject()["keyword"].toString() != "Mine " + id)
                    ++wrong;
            }
        });
    for (std::thread& c : clients) c.join();
    EXPECT_EQ(answered, 200);
    EXPECT_EQ(wrong, 0);
}

TEST(ServeFaults, RulesPastTheDeadlineOrTheTimeLimitAreCancelledAndReported) {
    SampleService sample;
    sample.addRule("SLOW", kFastRule);
    const int slow = sample.addRule("SLOW", slowRule(50000000));
    const int after = sample.addRule("SLOW", kFastRule);
    const std::string token = sample.addClient("c", "SLOW");
    {
        ServeProcess server(sample.arguments({"--request-timeout", "1"}));
        HttpClient client(server.port());
        HttpReply r = client.get("/api/v1/alerts?group=SLOW&id=5", token);
        ASSERT_EQ(r.status, 200) << r.body;
        const QJsonObject answer = json(r);
        ASSERT_EQ(alertsOf(r).size(), 1) << "the rule before the slow one counts";
        const QJsonArray failures = answer["failures"].toArray();
        ASSERT_EQ(failures.size(), 2) << r.body;
        EXPECT_EQ(failures[0]["rule"], slow);
        EXPECT_EQ(failures[0]["message"], "cancelled: the request ran past its time limit");
        EXPECT_EQ(failures[1]["rule"], after) << "rules after the deadline do not run";
    }
    sample.database().setParameter("PEVO.KIV.RuleTimeLimit", "1");
    {
        ServeProcess server(sample.arguments({"--request-timeout", "60"}));
        HttpClient client(server.port());
        HttpReply r = client.get("/api/v1/alerts?group=SLOW&id=5", token);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(alertsOf(r).size(), 2) << "the rule after the cancelled one runs";
        const QJsonArray failures = json(r)["failures"].toArray();
        ASSERT_EQ(failures.size(), 1) << r.body;
        EXPECT_EQ(failures[0]["rule"], slow);
        EXPECT_EQ(failures[0]["message"],
                  "cancelled: the rule ran past PEVO.KIV.RuleTimeLimit (1 s)");
    }
}

TEST(ServeFaults, AClientThatLeavesCancelsItsRun) {
    SampleService sample;
    sample.addRule("SLOW", slowRule(500000000));
    sample.addRule("FAST", kFastRule);
    const std::string token = sample.addClient("c", "SLOW,FAST");
    // One worker: until the slow run is cancelled, nothing else is served.
    ServeProcess server(sample.arguments({"--workers", "1", "--request-timeout", "120"}));
    {
        HttpClient leaving(server.port());
        leaving.send("GET /api/v1/alerts?group=SLOW&id=1 HTTP/1.1\r\nAuthorization: Bearer " +
                     token + "\r\n\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(server.waitForLog("GET /api/v1/alerts 499 ", std::chrono::seconds(20)));
    HttpClient client(server.port());
    EXPECT_EQ(client.get("/api/v1/alerts?group=FAST&id=2", token).status, 200);
}

TEST(ServeFaults, SigtermLetsRequestsInProgressFinish) {
    SampleService sample;
    sample.addRule("SLOW", kWritingRule);
    sample.addRule("SLOW", slowRule(3000000));
    const std::string token = sample.addClient("c", "SLOW");
    ServeProcess server(sample.arguments({"--workers", "2", "--request-timeout", "120"}));
    HttpClient idle(server.port());
    ASSERT_EQ(idle.get("/health").status, 200);
    HttpClient busy(server.port());
    busy.send("GET /api/v1/alerts?group=SLOW&id=9 HTTP/1.1\r\nAuthorization: Bearer " + token +
              "\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.signal(SIGTERM);

    HttpReply r = busy.read(std::chrono::seconds(60));
    ASSERT_EQ(r.status, 200) << "the request in progress is answered";
    EXPECT_EQ(r.headers["connection"], "close");
    EXPECT_EQ(json(r)["failures"].toArray().size(), 0) << r.body;
    EXPECT_EQ(alertsOf(r).size(), 2);
    EXPECT_TRUE(idle.read(std::chrono::seconds(10)).closed) << "a waiting connection is closed";
    EXPECT_EQ(server.wait(std::chrono::seconds(20)), 0);
    // Its sessions ended: no row of the output table is left behind.
    EXPECT_EQ(sample.database().scalar("select count(*) from dbo.tkiv_AlertOutput"), "0");
}

}  // namespace
}  // namespace test
