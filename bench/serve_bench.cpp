// kiv-serve under load against the floor of its work: the same rules run in process through
// the rule runner (serve::RuleRunner on the kiv::AlertRun of the panel), with as many threads
// as the service has workers. The service is the real program, started here on a member file
// of realistic size with 20 and 100 rules; a load client of its own (one thread, epoll, N
// keep-alive connections) sends a fixed number of requests for records in turn. Each round
// measures the in-process side, then the service; the ratio is the median of per-round ratios
// of requests per second. Then a soak: 64 connections for a bounded time, every answer checked
// against its record, and the service's resident memory before and after.
//
//   serve_bench [--rounds N] [--requests N] [--connections N] [--workers N] [--soak SECONDS]
//
// Last line: serve_ratio=R p99_ms=P (at 20 rules).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "ServiceDatabase.h"
#include "alerts/RuleRunner.h"
#include "platform/db/ClientConnection.h"
#include "support/EmbeddedDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMembers = 10000;

// Defaults for a run with no options. workers sets both the service's --workers option and the
// number of in-process threads, which keeps the two sides of the ratio comparable.
struct Settings {
    int rounds = 5;
    int requests = 4000;
    int connections = 32;
    int workers = 2;
    int soakSeconds = 10;
};

// Wraps k into the ids fillDatabase inserts, 100000 to 109999, so a counter past the table's end
// starts over: memberId(10003) is 100003. Callers pass k of zero or more.
QString memberId(int k) {
    return QString::number(100000 + k % kMembers);
}

// The member file: members, invoices (five a member), and `rules` rules of four shapes, one
// in ten writing to the output table. The first rule always matches and names the member.
void fillDatabase(const test::EmbeddedDatabase& db, int rules) {
    // Each recursion starts at 0 and adds a row while i is below its bound, so the bounds passed
    // are one less than the row counts: 9999 gives 10000 members and 49999 gives 50000 invoices.
    // Member k owns invoices k, k + 10000 and so on to k + 40000. Balances cycle through 0, 10 and
    // 20.
    db.exec(
        QStringLiteral(
            "create table dbo.Name (ID varchar(10) primary key, FULL_NAME varchar(80) not null);"
            "create table dbo.Invoice (INVOICE_NUM integer primary key, BT_ID varchar(10) not "
            "null, "
            "BALANCE numeric not null);"
            "create index IX_Invoice_BT_ID on Invoice (BT_ID);"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
            "insert into dbo.Name (ID, FULL_NAME) select 100000 + i, 'Member ' || (100000 + i) "
            "from n;"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < %2) "
            "insert into dbo.Invoice (INVOICE_NUM, BT_ID, BALANCE) "
            "select i, 100000 + i % %3, (i % 3) * 10 from n;")
            .arg(kMembers - 1)
            .arg(kMembers * 5 - 1)
            .arg(kMembers));
    QString inserts;
    for (int r = 0; r < rules; ++r) {
        QString criteria;
        // This test comes before the r % 4 shapes, so rules 9 and 19 write to the output table
        // although 9 % 4 is 1 and 19 % 4 is 3. With 20 rules that makes two writers.
        if (r % 10 == 9)
            criteria = QStringLiteral(
                           "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, "
                           "KEYWORD, DESCRIPTION, RANK) select @@spid, 'ID', ID, 'W%1', 'for ' || "
                           "ID, %1 from dbo.Name where ID = {id}")
                           .arg(r);
        else if (r % 4 == 0)
            criteria = QStringLiteral(
                           "select 'R%1' as KEYWORD, FULL_NAME || ' ' || ID as DESCRIPTION, %1 as "
                           "RANK, 136 as ICON from dbo.Name where ID = {id}")
                           .arg(r);
        else if (r % 4 == 1)
            criteria = QStringLiteral(
                           "select 'R%1' as KEYWORD, 'Open ' || count(*) as DESCRIPTION from "
                           "dbo.Invoice where BT_ID = {id} and BALANCE > 0 having count(*) > 4")
                           .arg(r);
        else if (r % 4 == 2)
            criteria = QStringLiteral(
                           "select 'R%1' as KEYWORD, n.FULL_NAME as DESCRIPTION from dbo.Name n "
                           "join dbo.Invoice i on i.BT_ID = n.ID where n.ID = {id} and "
                           "i.BALANCE > 25")
                           .arg(r);
        else
            criteria = QStringLiteral(
                           "select 'R%1' as KEYWORD, 'Invoice ' || INVOICE_NUM as DESCRIPTION, "
                           "INVOICE_NUM as CLIPBOARD_TEXT from dbo.Invoice where BT_ID = {id} and "
                           "INVOICE_NUM % 7 = %2")
                           .arg(r)
                           .arg(r % 7);
        // The criteria are SQL text stored inside an SQL literal, so their quotes are doubled
        // here; without that the first quote in a rule would end the literal. The {id} marker is
        // stored as it stands.
        inserts += QStringLiteral(
                       "insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, "
                       "ALERT_TYPE, ALERT_ID, RuleGroup) values ('%1', 1, 'bench', 'SQL', 'B', "
                       "'BENCH');\n")
                       .arg(QString(criteria).replace(QLatin1Char('\''), QStringLiteral("''")));
    }
    db.exec(inserts);
}

// The in-process floor: `threads` threads, each with its own connection and runner, run the
// rules for `requests` records in turn. Requests per second.
double inProcess(const test::EmbeddedDatabase& db, int threads, int requests) {
    // Shared by the threads as a ticket counter: each takes the next number when it is free, so a
    // slow record doesn't leave the other threads idle. Every thread overshoots once to learn that
    // the work is done.
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    // The clock starts before the threads do, so opening the connections counts as part of the
    // measured time.
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            serve::ServiceDatabase database(db.connectionString());
            serve::RuleRunner runner(database);
            // The latest time point the clock can hold serves as the deadline, so in practice no
            // run is cut short by time.
            const serve::StopSignal stop(Clock::time_point::max());
            for (int k; (k = next++) < requests;) {
                const serve::AlertAnswer a = runner.run(QStringLiteral("BENCH"), memberId(k),
                                                        QStringLiteral("bench"), QString(), stop);
                // An empty alert list counts as a failure because rule 0 matches every member.
                // Failures are reported but stay in the request rate.
                if (a.alerts.empty() || !a.failures.empty()) ++failures;
            }
        });
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures) std::printf("in-process failures: %d\n", failures.load());
    return requests / seconds;
}

// --- The service.

struct Service {
    pid_t pid = -1;
    int port = 0;
    // The read end of the service's stderr pipe. The drain thread closes it at end of file, so the
    // number must not be used after that.
    int stderrFd = -1;
    std::thread drain;
};

Service startService(const QString& program, const QStringList& arguments) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : arguments) args.push_back(a.toStdString());
    // These pointers refer into the strings of args, which must not change from here to execv.
    // Everything is built before the fork, so the child only needs dup2, close, execv and _exit.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Service s;
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Read one byte at a time up to the newline, so that no later output is swallowed. If the exec
    // fails, the pipe closes, the line stays empty and the check below ends the benchmark.
    std::string first;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') first += c;
    if (first.rfind("listening on ", 0) != 0) {
        std::fprintf(stderr, "kiv-serve did not start: %s\n", first.c_str());
        std::exit(1);
    }
    s.port = std::stoi(first.substr(first.rfind(':') + 1));
    s.stderrFd = fds[0];
    // The request log is read and dropped, as a log collector would.
    s.drain = std::thread([fd = fds[0]] {
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    });
    return s;
}

// The order matters: the drain thread ends only when the write end closes, which happens when the
// process exits, so joining before the signal would wait forever. The status printed is the raw
// wait status, in which exit code 1 shows as 256.
void stopService(Service& s) {
    ::kill(s.pid, SIGTERM);
    int status = 0;
    ::waitpid(s.pid, &status, 0);
    s.drain.join();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("kiv-serve ended with status %d\n", status);
}

// Takes the number from a line such as "VmRSS:   12345 kB". Returns -1 when the process or the
// line is not there.
long residentKiB(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The load: `connections` keep-alive connections driven by one thread with epoll, each sending
// its next request as soon as its answer is in, until `requests` have been answered (or, with
// `seconds` > 0, until that time is up). Every answer is checked for its record.
struct LoadResult {
    int answered = 0;
    int failed = 0;
    double seconds = 0;
    std::vector<double> latencies;  // milliseconds
};

LoadResult load(int port, const std::string& token, int connections, int requests, int seconds) {
    // One connection has at most one request in flight, so a single id and a single send time are
    // enough to match and time its answer. in collects bytes until an answer is complete.
    struct Conn {
        int fd = -1;
        std::string in;
        QString id;
        Clock::time_point sent;
    };
    LoadResult result;
    const int epoll = ::epoll_create1(0);
    std::vector<Conn> conns(static_cast<size_t>(connections));
    int issued = 0;
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    // Returns false when the budget is used up, which is a count if seconds is 0 and a deadline
    // otherwise, or when the request could not be sent whole. The caller then stops counting the
    // connection as open.
    auto sendNext = [&](size_t k) -> bool {
        if (seconds == 0 ? issued >= requests : Clock::now() >= until) return false;
        Conn& c = conns[k];
        // 7919 shares no factor with 10000, so the ids jump about the table yet visit every member
        // before one repeats: 100000, 107919, 105838 and so on.
        c.id = memberId(issued++ * 7919);
        const std::string request = "GET /api/v1/alerts?group=BENCH&id=" + c.id.toStdString() +
                                    " HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " + token +
                                    "\r\n\r\n";
        c.sent = Clock::now();
        return ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(request.size());
    };
    // Counts connections waiting for an answer; the loop below runs until it is 0. With fewer
    // requests than connections, the surplus ones are connected but never counted.
    int open = 0;
    for (size_t k = 0; k < conns.size(); ++k) {
        Conn& c = conns[k];
        c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = k;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &e);
        if (sendNext(k)) ++open;
    }
    std::vector<epoll_event> events(static_cast<size_t>(connections));
    char buffer[65536];
    while (open > 0) {
        // Half a minute without any event ends the load, so a service that hangs cannot hang the
        // benchmark too.
        const int n = ::epoll_wait(epoll, events.data(), connections, 30000);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            const size_t k = events[static_cast<size_t>(i)].data.u64;
            Conn& c = conns[k];
            // The sockets are blocking, but recv is called once per readiness event and so does
            // not wait. Bytes beyond the buffer make epoll report the socket again.
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ++result.failed;
                --open;
                ::epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
                continue;
            }
            c.in.append(buffer, static_cast<size_t>(got));
            const size_t head = c.in.find("\r\n\r\n");
            // An answer may arrive in pieces, so both this test and the one on the body length go
            // back to wait for more, keeping what is already in c.in.
            if (head == std::string::npos) continue;
            const size_t lengthAt = c.in.find("Content-Length: ");
            if (lengthAt == std::string::npos || lengthAt > head) std::abort();
            // "Content-Length: " is 16 characters long, and stoul stops at the carriage return.
            // With the header end at 120 and a length of 300, the answer is complete at 424 bytes.
            const size_t length = std::stoul(c.in.substr(lengthAt + 16));
            if (c.in.size() < head + 4 + length) continue;
            // The time is taken before the JSON is parsed, so checking an answer is not part of
            // its own latency. It does count in the total time, as one thread does both.
            result.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - c.sent).count());
            ++result.answered;
            // In "HTTP/1.1 200 OK" the status code starts at index 9.
            const bool ok200 = c.in.compare(9, 3, "200") == 0;
            const QJsonObject answer =
                QJsonDocument::fromJson(QByteArray::fromStdString(c.in.substr(head + 4, length)))
                    .object();
            const QJsonArray alerts = answer.value(QStringLiteral("alerts")).toArray();
            bool right = ok200 && answer.value(QStringLiteral("record")).toString() == c.id &&
                         !alerts.isEmpty() &&
                         answer.value(QStringLiteral("failures")).toArray().isEmpty();
            // Rule 0 puts the member's id in its text, so this catches an answer that carries the
            // right record id but alerts computed for another member.
            for (const QJsonValue& a : alerts)
                if (a[QStringLiteral("keyword")] == QLatin1String("R0") &&
                    a[QStringLiteral("description")] != QStringLiteral("Member %1 %1").arg(c.id))
                    right = false;
            // A wrong answer is counted in answered as well as in failed; a broken connection is
            // counted in failed alone.
            if (!right) ++result.failed;
            c.in.erase(0, head + 4 + length);
            if (!sendNext(k)) --open;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Conn& c : conns) ::close(c.fd);
    ::close(epoll);
    return result;
}

// Takes a copy because it sorts. The index is p times the count, rounded down: for 4 values and p
// 0.50 it is 2, the third smallest. The min keeps p = 1 inside the vector, and an empty one gives
// 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings s;
    const QStringList args = QCoreApplication::arguments();
    // Options are read as name and value pairs. An unknown name is skipped with its value, a last
    // name without a value is ignored, and text that is no number becomes 0.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int v = args[i + 1].toInt();
        if (args[i] == QLatin1String("--rounds")) s.rounds = v;
        if (args[i] == QLatin1String("--requests")) s.requests = v;
        if (args[i] == QLatin1String("--connections")) s.connections = v;
        if (args[i] == QLatin1String("--workers")) s.workers = v;
        if (args[i] == QLatin1String("--soak")) s.soakSeconds = v;
    }
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() +
                            QStringLiteral("/kiv-serve");
    double ratio20 = 0, p99at20 = 0;
    for (const int rules : {20, 100}) {
        // Declared first in the loop body, so the database outlives the service that stopService
        // ends at the bottom.
        test::EmbeddedDatabase db;
        fillDatabase(db, rules);
        const QString keyFile = QFileInfo(db.dataSource()).absolutePath() + QStringLiteral("/key");
        QProcess add;
        add.start(program,
                  {QStringLiteral("-S"), db.dataSource(), QStringLiteral("--add-client"),
                   QStringLiteral("bench"), QStringLiteral("--groups"), QStringLiteral("BENCH")});
        add.waitForFinished();
        // The whole trimmed output becomes the bearer token, so --add-client must print nothing
        // else to standard output.
        const std::string token = add.readAllStandardOutput().trimmed().toStdString();
        Service service = startService(
            program, {QStringLiteral("-S"), db.dataSource(), QStringLiteral("--key-file"), keyFile,
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--workers"), QString::number(s.workers)});
        // Warm both sides: statements prepared, pages cached.
        inProcess(db, s.workers, s.requests / 4);
        load(service.port, token, s.connections, s.requests / 4, 0);

        std::vector<double> ratios, inRps, outRps, latencies;
        int failed = 0;
        for (int round = 0; round < s.rounds; ++round) {
            // The two sides run one after the other, so the service is idle while the floor is
            // measured and they don't compete for the processor.
            const double floor = inProcess(db, s.workers, s.requests);
            const LoadResult r = load(service.port, token, s.connections, s.requests, 0);
            const double rps = r.answered / r.seconds;
            failed += r.failed;
            // Pairing the sides within a round lets slow drift of the machine cancel out: 1500
            // against 2000 requests per second gives 0.75. The median of these can differ from the
            // quotient of the two medians printed.
            ratios.push_back(rps / floor);
            inRps.push_back(floor);
            outRps.push_back(rps);
            latencies.insert(latencies.end(), r.latencies.begin(), r.latencies.end());
        }
        const double ratio = bench::median(ratios);
        const double p50 = percentile(latencies, 0.50), p99 = percentile(latencies, 0.99);
        std::printf(
            "rules=%d workers=%d connections=%d: service %.0f req/s, in process %.0f req/s, "
            "p50 %.2f ms, p99 %.2f ms, failed %d, ratio %.2f\n",
            rules, s.workers, s.connections, bench::median(outRps), bench::median(inRps), p50, p99,
            failed, ratio);
        if (rules == 20) {
            ratio20 = ratio;
            p99at20 = p99;
            // The soak: 64 connections for a bounded time; memory before and after.
            const long before = residentKiB(service.pid);
            const LoadResult soak = load(service.port, token, 64, 0, s.soakSeconds);
            const long after = residentKiB(service.pid);
            std::printf(
                "soak: 64 connections for %d s: %d answered, %d failed, resident %ld KiB "
                "before and %ld KiB after, p99 %.2f ms\n",
                s.soakSeconds, soak.answered, soak.failed, before, after,
                percentile(soak.latencies, 0.99));
        }
        stopService(service);
    }
    std::printf("serve_ratio=%.2f p99_ms=%.2f\n", ratio20, p99at20);
    return 0;
}
