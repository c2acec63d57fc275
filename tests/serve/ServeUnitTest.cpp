// kiv-serve's parts in process: reading requests and queries, tokens, tickets, the router and a
// lost database connection opened again.
#include <gtest/gtest.h>

#include "ServiceDatabase.h"
#include "Worker.h"
#include "auth/Tickets.h"
#include "auth/Tokens.h"
#include "http/QueryString.h"
#include "http/RequestReading.h"
#include "http/Router.h"
#include "platform/RuntimeError.h"
#include "support/FakeDatabase.h"

namespace {

using serve::HttpLimits;
using serve::QueryString;
using serve::Request;

// The table pairs each raw query with its decoded items in order, or with a refusal.
TEST(ServeQueryString, DecodesAndRefusesWhatIsAmbiguousOrBroken) {
    struct Case {
        const char* query;
        bool ok;
        std::vector<std::pair<QString, QString>> items;
    };
    // In the second row "%3A" becomes a colon and "1+b" becomes "1 b". In the third, the empty
    // parts between ampersands vanish, and "flag" without an equals sign gets an empty value. A
    // repeated name is refused instead of one value winning, and so are a cut-off escape, one that
    // isn't hexadecimal and bytes that aren't UTF-8.
    const Case cases[] = {
        {"group=WEB&id=1001", true, {{"group", "WEB"}, {"id", "1001"}}},
        {"url=https%3A%2F%2Fx.example%2F%3Fa%3D1+b&id=",
         true,
         {{"url", "https://x.example/?a=1 b"}, {"id", ""}}},
        {"&&flag&x=%C3%A9", true, {{"flag", ""}, {"x", QString::fromUtf8("\xc3\xa9")}}},
        {"", true, {}},
        {"id=1&id=2", false, {}},
        {"id=%4", false, {}},
        {"id=%zz", false, {}},
        {"id=%FF", false, {}},  // not UTF-8
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<QueryString> q = QueryString::parse(c.query, error);
        EXPECT_EQ(q.has_value(), c.ok) << c.query;
        if (q) {
            EXPECT_EQ(q->items(), c.items) << c.query;
        } else {
            // A refusal has to come with a text that says why.
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // isEmpty() would be true for both lookups. Callers can tell "id=" from a missing name by
    // isNull() alone, so value() must keep the two apart.
    QString error;
    const auto q = QueryString::parse("id=", error);
    EXPECT_FALSE(q->value("id").isNull()) << "present but empty";
    EXPECT_TRUE(q->value("group").isNull()) << "absent";
}

TEST(ServeRequestReading, VerdictsOnWholeRequests) {
    // Small limits keep the oversized cases short. The 120-letter target makes a request line of 5
    // + 120 + 9 = 134 bytes, over 100, and the long header has 403 bytes, over 200.
    HttpLimits limits;
    limits.requestLine = 100;
    limits.headers = 200;
    limits.body = 50;
    // A status of 0 means a complete, accepted request, and -1 one whose end hasn't arrived yet.
    // Anything else is the HTTP status of the refusal.
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // Where a request has several faults, the order of the checks shows: a target of 400 letters
    // gives 414, not 431. A declared length of 51 is refused before a single body byte arrives,
    // and the chunk size "40" is hexadecimal, so 64 bytes exceed the limit of 50.
    const Case cases[] = {
        {"a plain GET", "GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", 0},
        {"a body within the limit", "POST /t HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 0},
        {"a chunked body",
         "POST /t HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0},
        {"a long target", "GET /" + std::string(120, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"a long target and headers", "GET /" + std::string(400, 'a') + " HTTP/1.1\r\nA: b\r\n\r\n",
         414},
        {"long headers", "GET / HTTP/1.1\r\nA: " + std::string(400, 'b') + "\r\n\r\n", 431},
        {"a long declared body", "POST /t HTTP/1.1\r\nContent-Length: 51\r\n\r\n", 413},
        {"a long chunked body",
         "POST /t HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'x') +
             "\r\n0\r\n\r\n",
         413},
        {"no version", "GET /\r\n\r\n", 400},
        {"a space in the target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"a target without a slash", "GET * HTTP/1.1\r\n\r\n", 400},
        {"a bad header", "GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
        {"a bad query", "GET /?a=%g HTTP/1.1\r\n\r\n", 400},
        {"an unfinished request", "GET / HTTP/1.1\r\nHost:", -1},
        {"an unfinished body", "POST /t HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", -1},
    };
    for (const Case& c : cases) {
        Request request;
        const serve::ReadVerdict v = serve::parseRequest(c.bytes, limits, request);
        EXPECT_EQ(v.status, c.status) << c.name << ": " << v.message.toStdString();
    }
    // Verdicts alone don't show what was read, so one request is checked field by field: the path
    // without its query, and a header sent as "X-A" found as "x-a".
    Request request;
    ASSERT_EQ(serve::parseRequest("POST /t?x=1 HTTP/1.1\r\nX-A: b\r\nContent-Length: 2\r\n\r\nhi",
                                  limits, request)
                  .status,
              0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/t");
    EXPECT_EQ(request.query.value("x"), "1");
    EXPECT_EQ(request.header("x-a"), "b");
    EXPECT_EQ(request.body, "hi");
}

TEST(ServeRouter, ExactThenLongestPrefixThen404Or405) {
    serve::Router router;
    const serve::Service service({}, QByteArray(32, 'k'));
    serve::Worker worker(service);
    // Each route answers with a status of its own, so the number that comes back tells which
    // handler ran. The handlers ignore the worker, which is here because route() takes one.
    auto answering = [](int status) {
        return [status](const Request&, serve::Worker&) {
            serve::Response r;
            r.status = status;
            return r;
        };
    };
    router.add("GET", "/a", answering(201));
    router.addPrefix("GET", "/a/", answering(202));
    router.addPrefix("POST", "/a/b/", answering(203));
    auto status = [&](const char* method, const char* path) {
        Request r;
        r.method = method;
        r.path = path;
        return router.route(r, worker).status;
    };
    EXPECT_EQ(status("GET", "/a"), 201);
    EXPECT_EQ(status("GET", "/a/x"), 202);
    EXPECT_EQ(status("POST", "/a/b/c"), 203);
    // Both "/a/" for GET and "/a/b/" for POST fit this path. The longer one is chosen before the
    // method is looked at, so the answer is 405 and not the 202 of the shorter prefix.
    EXPECT_EQ(status("GET", "/a/b/c"), 405) << "the longest prefix decides";
    EXPECT_EQ(status("POST", "/a"), 405);
    // The exact route "/a" doesn't cover the trailing slash either, so nothing matches and the
    // answer is 404.
    EXPECT_EQ(status("GET", "/a/"), 404) << "a prefix needs more after it";
    EXPECT_EQ(status("GET", "/b"), 404);
}

TEST(ServeTokens, RandomHashedAndComparedWhole) {
    const QByteArray a = serve::Tokens::make();
    const QByteArray b = serve::Tokens::make();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 47);
    // A fixed expected text pins both the algorithm and its lower-case hexadecimal form.
    EXPECT_EQ(serve::Tokens::hash("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(serve::Tokens::equal("abc", "abc"));
    EXPECT_FALSE(serve::Tokens::equal("abc", "abd"));
    // "abc" is the start of "abcd", so a comparison over the shorter length would wrongly accept
    // it.
    EXPECT_FALSE(serve::Tokens::equal("abc", "abcd"));
}

TEST(ServeTickets, SignedForTheirFieldsAndTime) {
    const serve::TicketSigner signer(QByteArray(32, 'k'));
    const serve::Ticket t{"portal", "WEB", "1001", "Ann O'Neil", 2000};
    const QString text = signer.sign(t);
    // The ticket ends at 2000. It holds at 1999 and is refused at 2000 itself.
    const std::optional<serve::Ticket> back = signer.verify(text, 1999);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->client, "portal");
    EXPECT_EQ(back->group, "WEB");
    EXPECT_EQ(back->record, "1001");
    EXPECT_EQ(back->user, "Ann O'Neil");
    EXPECT_FALSE(signer.verify(text, 2000)) << "expired";
    // Time 1 is long before the end, so the refusal here and those below can't come from expiry.
    EXPECT_FALSE(serve::TicketSigner(QByteArray(32, 'j')).verify(text, 1)) << "another key";
    // Each position in turn becomes 'A', or 'B' where it already was 'A', so the text differs
    // every time. No character, separators included, may be changed unnoticed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString altered = text;
        altered[i] = altered[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        EXPECT_FALSE(signer.verify(altered, 1)) << "changed at " << i;
    }
    EXPECT_FALSE(signer.verify(u"", 1));
    EXPECT_FALSE(signer.verify(u"v1..", 1));
}

TEST(ServeDatabase, ALostConnectionIsOpenedAgainAtTheNextUse) {
    // The inner block destroys db before uninstall() takes the fake away.
    auto fake = test::FakeDatabase::install();
    {
        serve::ServiceDatabase db("Provider=MSDASQL;Data Source=server;User ID=u;Password=secret");
        db.connection();
        EXPECT_EQ(fake->openedWith().size(), 1);
        fake->loseConnection();
        db.connection();
        EXPECT_EQ(fake->openedWith().size(), 2);
        // One open is set to fail: connection() throws, and the call after it tries afresh. The
        // count includes the failed attempt: first open, reopening, failure, success, which makes
        // 4.
        fake->failNextOpen(-2147467259, "[FreeTDS] Unable to connect");
        fake->loseConnection();
        EXPECT_THROW(db.connection(), plat::RuntimeError);
        db.connection();
        EXPECT_EQ(fake->openedWith().size(), 4);
    }
    test::FakeDatabase::uninstall();
}

}  // namespace
