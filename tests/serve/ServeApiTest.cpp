// kiv-serve over real HTTP on the loopback, on the sample association: the JSON of the sample's
// web rules, the order and limit cases shared with the panel's runner, who may ask what, the
// answers to bad requests, tickets, and what never leaves the server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QRegularExpression>

#include "ProductVersion.h"
#include "ServeFixture.h"
#include "auth/TicketKey.h"
#include "auth/Tickets.h"
#include "auth/Tokens.h"
#include "support/AlertOrderCases.h"

namespace test {
namespace {

// All tests here share one sample database and one running server, so what a test adds stays for
// the tests after it. A new test needs client names and rule groups of its own.
class ServeApi : public ::testing::Test {
  protected:
    // Runs once, before the first test. The rules and both clients go into the database first,
    // then the server starts on it with three workers.
    static void SetUpTestSuite() {
        sample = new SampleService;
        QStringList caseGroups;
        const auto cases = alertOrderCases();
        for (size_t k = 0; k < cases.size(); ++k) {
            // Each case has a group of its own, so its rules cannot mix with those of another
            // case. OrderAndLimitAsThePanelsRunner builds the same name from the same index, so
            // both loops must walk alertOrderCases() in one order.
            const QString group = QStringLiteral("CASE%1").arg(k);
            caseGroups << group;
            for (const QString& criteria : cases[k].rules) sample->addRule(group, criteria);
        }
        portal = sample->addClient("portal", "WEB");
        // The tester may ask for all the case groups and WEB, the portal for WEB alone. That makes
        // CASE0 a group that has rules but is forbidden to the portal, which the 403 checks rely
        // on.
        tester = sample->addClient("tester", caseGroups.join(',') + ",WEB");
        server = new ServeProcess(sample->arguments({"--workers", "3"}));
    }
    static void TearDownTestSuite() {
        // The server goes first, because it was started on the database and key file that the
        // sample owns.
        delete server;
        delete sample;
    }

    // Opens a new connection for each call. The default token is read at the call, not at the
    // declaration, so it is the one SetUpTestSuite stored; tests pass {} to ask without a client's
    // token.
    static HttpReply get(const std::string& target, const std::string& token = portal) {
        HttpClient client(server->port());
        return client.get(target, token);
    }
    static HttpReply alerts(const QString& group, const QString& id, const std::string& token,
                            const QString& url = {}) {
        std::string target = "/api/v1/alerts?group=" + encode(group) + "&id=" + encode(id);
        // Only a null url leaves the parameter out. An empty string that is not null would still
        // send "&url=".
        if (!url.isNull()) target += "&url=" + encode(url);
        return get(target, token);
    }
    // The body goes out as given, so that tests can also send incomplete ones.
    static HttpReply ticket(const std::string& token, const std::string& body) {
        HttpClient client(server->port());
        return client.request("POST", "/api/v1/tickets",
                              {"Authorization: Bearer " + token, "Content-Type: application/json"},
                              body);
    }
    // Keeps the order of the answer, so comparing the result checks order and content at once. An
    // answer without "alerts" gives an empty list.
    static QStringList keywords(const QJsonObject& answer) {
        QStringList out;
        for (const QJsonValue& a : answer["alerts"].toArray()) out << a["keyword"].toString();
        return out;
    }

    static inline SampleService* sample = nullptr;
    static inline ServeProcess* server = nullptr;
    static inline std::string portal, tester;
};

TEST_F(ServeApi, TheSampleWebRulesAsJson) {
    // The url has a "?" and a "=" of its own. Encoded, it must come back whole in the description
    // of the help alert below.
    HttpReply r = alerts("WEB", "1001", portal, "https://portal.example/invoices?x=1");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.headers.at("content-type"), "application/json");
    const QJsonObject answer = json(r);
    EXPECT_EQ(answer["record"], "1001");
    EXPECT_EQ(answer["group"], "WEB");
    EXPECT_EQ(answer["overflow"], false);
    EXPECT_EQ(answer["failures"].toArray().size(), 0) << r.body;
    // By rank: the lapsed membership (1), the three invoices (2, in the order the panel's
    // exchanges leave them), the welcome (5), then the unranked web-only and help alerts.
    EXPECT_EQ(keywords(answer),
              (QStringList{"Membership lapsed", "Unpaid invoice 50102", "Unpaid invoice 50103",
                           "Unpaid invoice 50101", "Welcome", "Web only", "Help"}))
        << r.body;
    const QJsonArray list = answer["alerts"].toArray();
    const QJsonObject lapsed = list[0].toObject();
    EXPECT_EQ(lapsed["rank"], 1);
    EXPECT_EQ(lapsed["icon"], 175);
    EXPECT_EQ(lapsed["iconUrl"], "/icons/175.png");
    EXPECT_EQ(lapsed["iconUrl2x"], "/icons/175@2x.png");
    EXPECT_EQ(lapsed["title"], "Renew now");
    EXPECT_TRUE(lapsed["description"].toString().startsWith("Your membership has lapsed"));
    // The tooltip is the description up to its first carriage return, with a mark that more
    // follows: "A\rB" would give "A (more)".
    EXPECT_EQ(lapsed["tooltip"], lapsed["description"].toString().section('\r', 0, 0) + " (more)");
    EXPECT_EQ(lapsed["autoPopup"], true);
    EXPECT_EQ(lapsed["playSound"], false);
    // A missing key reads as Undefined, which does not equal Null. The key must therefore be in
    // the answer, with null as its value.
    EXPECT_EQ(lapsed["clipboard"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(lapsed["action"].toObject(),
              (QJsonObject{{"type", "Launch"},
                           {"text", "https://www.norvale.example/renew?member=1001"},
                           {"description", "Renew now"}}));
    // The positions used from here on are those of the keyword list above: 1 is invoice 50102, 4
    // the welcome, 5 the web-only alert and 6 the help.
    const QJsonObject invoice = list[1].toObject();
    EXPECT_EQ(invoice["clipboard"].toObject(),
              (QJsonObject{{"text", "50102"}, {"description", "Copy the invoice number"}}));
    EXPECT_EQ(invoice["action"], QJsonValue(QJsonValue::Null)) << "an SQL action stays";
    EXPECT_EQ(list[4].toObject()["action"], QJsonValue(QJsonValue::Null)) << "so does TaskCentre";
    const QJsonObject help = list[6].toObject();
    // An alert without a rank is sent with 32767, which puts it after the ranks 1, 2 and 5.
    EXPECT_EQ(help["rank"], 32767);
    EXPECT_EQ(help["description"],
              "For help with https://portal.example/invoices?x=1, write to "
              "help@norvale.example, portal.")
        << "@url is the url parameter, {user} the client's name";
    // Icon 0 means that there is no picture, so the address is null; /icons/0.png answers 404 in
    // the next test.
    EXPECT_EQ(list[5].toObject()["icon"], 0);
    EXPECT_EQ(list[5].toObject()["iconUrl"], QJsonValue(QJsonValue::Null));

    // Without url, @url is empty; member 1003 has nothing for the portal.
    EXPECT_FALSE(keywords(json(alerts("WEB", "1001", portal))).contains("Help"));
    EXPECT_EQ(keywords(json(alerts("WEB", "1003", portal))), QStringList{"Web only"});
}

TEST_F(ServeApi, TheIconsOfTheAnswer) {
    // Icons are served without a token.
    const HttpReply small = get("/icons/175.png", {});
    ASSERT_EQ(small.status, 200);
    EXPECT_EQ(small.headers.at("content-type"), "image/png");
    // A PNG file starts with a byte that is no letter, and its name follows in bytes 1 to 3.
    EXPECT_EQ(small.body.substr(1, 3), "PNG");
    const HttpReply large = get("/icons/175@2x.png", {});
    ASSERT_EQ(large.status, 200);
    // Only the sizes in bytes are compared, as a simple sign that the 2x address gives another,
    // larger picture.
    EXPECT_GT(large.body.size(), small.body.size());
    // "01" shows that a leading zero is not dropped to find icon 1, and "1.gif" that the extension
    // counts.
    for (const char* missing : {"/icons/0.png", "/icons/680.png", "/icons/1.gif", "/icons/01.png"})
        EXPECT_EQ(get(missing, {}).status, 404) << missing;
}

TEST_F(ServeApi, OrderAndLimitAsThePanelsRunner) {
    const auto cases = alertOrderCases();
    for (size_t k = 0; k < cases.size(); ++k) {
        const AlertOrderCase& c = cases[k];
        SCOPED_TRACE(c.name);
        HttpReply r = alerts(QStringLiteral("CASE%1").arg(k), "7", tester);
        ASSERT_EQ(r.status, 200);
        const QJsonObject answer = json(r);
        const QStringList shown = keywords(answer);
        // This must stop the test on a mismatch, because last() below needs a list that is not
        // empty. For the same reason a case has to show at least one alert.
        ASSERT_EQ(shown.size(), c.count);
        // A case names only the start of its list. With the count, the last keyword and the
        // overflow flag, that pins a long list without spelling it out.
        EXPECT_EQ(shown.mid(0, c.first.size()), c.first);
        EXPECT_EQ(shown.last(), c.last);
        EXPECT_EQ(answer["overflow"], c.overflow);
    }
}

TEST_F(ServeApi, BadRequestsGetTheirStatusAndAJsonError) {
    // The requests are raw bytes, since some of them are not valid HTTP at all.
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // This ends its own header line, so a case adds just one more "\r\n" to close the headers. The
    // next string is a request line only.
    const std::string auth = "Authorization: Bearer " + portal + "\r\n";
    const std::string alertsOf1001 = "GET /api/v1/alerts?group=WEB&id=1001 HTTP/1.1\r\n";
    // The cases also fix which check comes first: the unknown path, the wrong method and the three
    // that are too long carry no token, yet get their own status and not 401. In the bad ticket
    // body, the length 5 matches "{nope", so the body arrives complete and it is the JSON that
    // fails.
    const Case cases[] = {
        {"no token", "GET /api/v1/alerts?group=WEB&id=1001 HTTP/1.1\r\nHost: x\r\n\r\n", 401},
        {"a wrong token", alertsOf1001 + "Authorization: Bearer kiv_wrong\r\n\r\n", 401},
        {"another scheme", alertsOf1001 + "Authorization: Basic cG9ydGFsOng=\r\n\r\n", 401},
        {"a group the client may not ask for",
         "GET /api/v1/alerts?group=CASE0&id=7 HTTP/1.1\r\n" + auth + "\r\n", 403},
        {"the desktop's blank group", "GET /api/v1/alerts?group=&id=7 HTTP/1.1\r\n" + auth + "\r\n",
         403},
        {"no record", "GET /api/v1/alerts?group=WEB HTTP/1.1\r\n" + auth + "\r\n", 400},
        {"a broken escape", "GET /api/v1/alerts?group=W%zzB&id=1 HTTP/1.1\r\n" + auth + "\r\n",
         400},
        {"a parameter twice", "GET /api/v1/alerts?group=WEB&id=1&id=2 HTTP/1.1\r\n" + auth + "\r\n",
         400},
        {"not HTTP", "HELLO\r\n\r\n", 400},
        {"a target that is no path", "GET http//x HTTP/1.1\r\n\r\n", 400},
        {"a bad ticket body",
         "POST /api/v1/tickets HTTP/1.1\r\n" + auth + "Content-Length: 5\r\n\r\n{nope", 400},
        {"an unknown path", "GET /api/v2/alerts HTTP/1.1\r\n\r\n", 404},
        {"a wrong method", "DELETE /api/v1/alerts HTTP/1.1\r\n\r\n", 405},
        {"a body too long",
         "POST /api/v1/tickets HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'x'),
         413},
        {"a request line too long",
         "GET /api/v1/alerts?group=WEB&id=" + std::string(9000, '1') + " HTTP/1.1\r\n\r\n", 414},
        {"headers too long",
         "GET /api/v1/alerts HTTP/1.1\r\nX-Filler: " + std::string(20000, 'y') + "\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own connection, so bytes left over from one bad request cannot be
        // taken for the start of the next.
        HttpClient client(server->port());
        client.send(c.bytes);
        HttpReply r = client.read();
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.headers["content-type"], "application/json");
        EXPECT_FALSE(json(r)["error"].toString().isEmpty()) << r.body;
        // HTTP asks a 401 to name the scheme to use, and a 405 to list the methods the path
        // allows.
        if (c.status == 401) {
            EXPECT_EQ(r.headers["www-authenticate"], "Bearer realm=\"kiv-serve\"");
        }
        if (c.status == 405) {
            EXPECT_EQ(r.headers["allow"], "GET");
        }
    }
    // The server is still well.
    EXPECT_EQ(get("/health", {}).status, 200);
}

TEST_F(ServeApi, KeepAliveServesRequestsOneAfterTheOther) {
    // One client object serves all three requests, unlike the get() helper, which connects anew
    // each time. The record in each reply shows that it belongs to its own request.
    HttpClient client(server->port());
    for (const char* id : {"1001", "1002", "1003"}) {
        HttpReply r = client.get(std::string("/api/v1/alerts?group=WEB&id=") + id, portal);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(json(r)["record"], id);
        EXPECT_NE(r.headers["connection"], "close");
    }
}

TEST_F(ServeApi, TicketsForOneGroupRecordAndUser) {
    const HttpReply made = ticket(portal, R"({"group": "WEB", "record": "1001", "user": "Alice"})");
    ASSERT_EQ(made.status, 200) << made.body;
    const QString t = json(made)["ticket"].toString();
    ASSERT_FALSE(t.isEmpty());
    // Checks only the form of the expiry, a UTC time in whole seconds, not its value.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(json(made)["expires"].toString())
                    .hasMatch());

    // The ticket stands in for token, group and record. The url is not part of it, so whoever
    // holds the ticket adds it freely.
    const HttpReply byTicket =
        get("/api/v1/alerts?ticket=" + encode(t) + "&url=" + encode("https://p.example/"), {});
    ASSERT_EQ(byTicket.status, 200) << byTicket.body;
    const QJsonObject answer = json(byTicket);
    EXPECT_EQ(answer["record"], "1001");
    EXPECT_EQ(answer["group"], "WEB");
    const QJsonArray list = answer["alerts"].toArray();
    // The help text ends with the name put in for {user}. With the portal's token it was
    // "portal."; here it has to be "Alice."
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const QJsonValue& a) {
        return a["description"].toString().endsWith("help@norvale.example, Alice.");
    })) << "{user} is the ticket's user";
    // Repeating the ticket's own record and group is accepted; only different values are refused,
    // as the next checks show.
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(t) + "&id=1001&group=WEB", {}).status, 200);

    // Another record or group, an altered or expired ticket, a ticket where the token is needed.
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(t) + "&id=1002", {}).status, 401);
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(t) + "&group=CASE0", {}).status, 401);
    QString altered = t;
    // Changes the fifth character after the dot. An "A" becomes "B" and anything else becomes "A",
    // so the text always differs from the real ticket.
    const qsizetype at = altered.indexOf('.') + 5;
    altered[at] = altered[at] == 'A' ? 'B' : 'A';
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(altered), {}).status, 401);
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(t.left(t.size() - 2)), {}).status, 401);
    // This signer uses the server's own key, so the signature of the next ticket is right and only
    // its expiry, long past, can get it refused.
    const serve::TicketSigner signer(serve::TicketKey::load(sample->keyFile()));
    const QString expired = signer.sign({"portal", "WEB", "1001", "Alice", 1000});
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(expired), {}).status, 401);
    // The reverse case: the expiry is far ahead, so what is wrong is the key, 32 fresh random
    // bytes. The number needs LL because it does not fit a 32-bit int.
    const QString otherKey = serve::TicketSigner(serve::Tokens::randomBytes(32))
                                 .sign({"portal", "WEB", "1001", "A", 4000000000LL});
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(otherKey), {}).status, 401);
    {
        HttpClient client(server->port());
        // A ticket must not buy another ticket, or the holder of one for record 1001 could get one
        // for 1002.
        EXPECT_EQ(client
                      .request("POST", "/api/v1/tickets?ticket=" + encode(t), {},
                               R"({"group": "WEB", "record": "1002"})")
                      .status,
                  401);
    }
    // Making a ticket follows the same group permission as asking for alerts. The record is
    // required, while the user may be left out, as the next test does.
    EXPECT_EQ(ticket(portal, R"({"group": "CASE0", "record": "1001"})").status, 403);
    EXPECT_EQ(ticket(portal, R"({"group": "WEB"})").status, 400);
    EXPECT_EQ(ticket("kiv_wrong", R"({"group": "WEB", "record": "1"})").status, 401);
}

TEST_F(ServeApi, ActionTextsOfSqlAndTaskCentreNeverLeaveTheServer) {
    const QString t =
        json(ticket(portal, R"({"group": "WEB", "record": "1001"})"))["ticket"].toString();
    std::vector<HttpReply> replies;
    // The records are asked for by token, and one of them by ticket too, so both ways in are
    // covered.
    for (const char* id : {"1001", "1002", "1003"}) replies.push_back(alerts("WEB", id, portal));
    replies.push_back(get("/api/v1/alerts?ticket=" + encode(t), {}));
    for (const HttpReply& r : replies) {
        // Without this an error reply would pass, as it holds none of the texts.
        ASSERT_EQ(r.status, 200);
        // The whole raw body is searched, so a leak in any field counts, a failure message
        // included. None of these pieces has a character that JSON must escape, so they would
        // appear unchanged.
        for (const char* secret :
             {"update dbo.", "BALANCE = 0", "MAIN;42", "Mark this invoice paid"})
            EXPECT_EQ(r.body.find(secret), std::string::npos) << secret << " in " << r.body;
    }
}

TEST_F(ServeApi, ClientsAreManagedFromTheCommandLine) {
    // The commands run as separate processes while the server is up. The checks below expect it to
    // honour a new or disabled client without a restart.
    const CommandResult added =
        runServe(sample->arguments({"--add-client", "kiosk", "--groups", "WEB,CASE1"}));
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    // 43 characters of URL-safe base64 are what 32 bytes take without padding: 256 bits / 6,
    // rounded up.
    EXPECT_TRUE(QRegularExpression("^kiv_[A-Za-z0-9_-]{43}\n$").match(added.out).hasMatch())
        << "the token alone on its line: " << added.out.toStdString();
    // The line break is not part of the token, but the "kiv_" prefix is, and the stored hash
    // covers it.
    const std::string token = added.out.trimmed().toStdString();
    // Only its hash is stored.
    EXPECT_EQ(sample->database().scalar("select TOKEN_HASH from dbo.tkiv_ApiClients where "
                                        "CLIENT_NAME = 'kiosk'"),
              QString::fromLatin1(serve::Tokens::hash(QByteArray::fromStdString(token))));
    EXPECT_EQ(alerts("WEB", "1002", token).status, 200);

    const CommandResult listed = runServe(sample->arguments({"--list-clients"}));
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(listed.out.contains("kiosk\tWEB,CASE1\tenabled\n")) << listed.out.toStdString();
    EXPECT_FALSE(listed.out.contains("kiv_"));

    // Status 1 is for a well-formed command that is refused, such as a taken name, an empty group
    // in the list or an unknown client. Status 2 is for a wrong command line, here the missing
    // --groups.
    EXPECT_EQ(runServe(sample->arguments({"--add-client", "kiosk", "--groups", "WEB"})).status, 1)
        << "a name is taken once";
    EXPECT_EQ(runServe(sample->arguments({"--add-client", "x", "--groups", "A,,B"})).status, 1);
    EXPECT_EQ(runServe(sample->arguments({"--add-client", "x"})).status, 2);
    EXPECT_EQ(runServe(sample->arguments({"--disable-client", "nobody"})).status, 1);

    // The ticket has to be made before the client is disabled, since its token is refused
    // afterwards.
    const QString t =
        json(ticket(token, R"({"group": "WEB", "record": "1002"})"))["ticket"].toString();
    ASSERT_EQ(runServe(sample->arguments({"--disable-client", "kiosk"})).status, 0);
    EXPECT_EQ(alerts("WEB", "1002", token).status, 401);
    EXPECT_EQ(get("/api/v1/alerts?ticket=" + encode(t), {}).status, 401)
        << "a disabled client's tickets no longer count";
    EXPECT_TRUE(
        runServe(sample->arguments({"--list-clients"})).out.contains("kiosk\tWEB,CASE1\tdisabled"));
}

TEST_F(ServeApi, TheKeyFileIsTheOwnersAndTheLogHoldsNoSecrets) {
    struct stat info {};
    ASSERT_EQ(::stat(sample->keyFile().toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString t =
        json(ticket(portal, R"({"group": "WEB", "record": "1001"})"))["ticket"].toString();
    ASSERT_EQ(get("/api/v1/alerts?ticket=" + encode(t), {}).status, 200);
    ASSERT_TRUE(server->waitForLog("GET /api/v1/alerts 200 "));
    // The log may show the path and status of a request, but not its query. The first 20
    // characters of the ticket are enough to find it even if a line cut it short.
    for (const std::string& line : server->log()) {
        EXPECT_EQ(line.find(portal), std::string::npos) << line;
        EXPECT_EQ(line.find("ticket="), std::string::npos) << line;
        EXPECT_EQ(line.find(t.left(20).toStdString()), std::string::npos) << line;
    }
}

// Needs no shared server, so it is a plain TEST: each call runs a process of its own to its end.
TEST(ServeCommandLine, HelpVersionAndMistakes) {
    const CommandResult help = runServe({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: kiv-serve -S DATA_SOURCE"));
    EXPECT_TRUE(help.out.contains("  -U LOGIN ")) << "the database options of every program";
    const CommandResult version = runServe({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kiv-serve " NORVALE_VERSION "\n");
    // One mistake each: no data source, no workers, an address without a port, an unknown option,
    // and two commands at once. Status 2 sets them apart from the database failure below, which
    // gives 1.
    for (const QStringList& wrong :
         {QStringList{"--listen", "127.0.0.1:80"}, QStringList{"-S", "x.db", "--workers", "0"},
          QStringList{"-S", "x.db", "--listen", "nohost"}, QStringList{"-S", "x.db", "--bogus"},
          QStringList{"-S", "x.db", "--list-clients", "--disable-client", "a"}}) {
        const CommandResult r = runServe(wrong);
        EXPECT_EQ(r.status, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("kiv-serve: ")) << r.err.toStdString();
    }
    // A database without the client table stops the service at once.
    EmbeddedDatabase empty(EmbeddedDatabase::Install::Nothing);
    // Port 0 lets the system pick a free port, so a port in use cannot be the reason for the
    // failure.
    const CommandResult r = runServe({"-S", empty.dataSource(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("KIV_install.sql")) << r.err.toStdString();
}

}  // namespace
}  // namespace test
