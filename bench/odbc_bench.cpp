// A record change through the ODBC engine against its floor, on a throwaway PostgreSQL server of
// its own (started and stopped here, as the tests do): 100 parameterised selects, each a rule
// text of its own with the member bound, run once per record change. The engine (psqlODBC with
// server-side prepare) keeps each text prepared and binds the member at each run; the floor is
// libpq with each statement prepared once (PQprepare) and run with the member
// (PQexecPrepared). Both read every value of every row as text. Rounds alternate the two, each
// with another member, and the ratio is the median of the per-round ratios of wall time (the
// server's work is part of it). Ends with the line:
//   odbc_ratio=R
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/RuntimeError.h"
#include "platform/db/ClientConnection.h"
#include "support/PgServer.h"

namespace {

constexpr int kRules = 100;
constexpr int kMembers = 10000;

double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Rule `k`: a select on the member's key with a number of its own, so that every text differs.
std::string ruleText(int k, const char* marker) {
    return "select ID, NAME, STATUS, " + std::to_string(k) +
           " as RANK from members where ID = " + marker + " and CATEGORY <> " +
           std::to_string(100 + k);
}

std::string member(int n) {
    char id[16];
    std::snprintf(id, sizeof id, "M%05d", n % kMembers + 1);
    return id;
}

struct PgFree {
    void operator()(PGconn* c) const { PQfinish(c); }
    void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, PgFree>;
using Result = std::unique_ptr<PGresult, PgFree>;

// The floor: libpq, each statement prepared once.
class LibpqSide {
  public:
    explicit LibpqSide(const QString& socketDir) {
        const std::string info = "host=" + socketDir.toStdString() + " dbname=postgres user=postgres";
        conn_.reset(PQconnectdb(info.c_str()));
        if (PQstatus(conn_.get()) != CONNECTION_OK)
            std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn_.get()));
        for (int k = 0; k < kRules; ++k) {
            const std::string name = "r" + std::to_string(k);
            Result r(PQprepare(conn_.get(), name.c_str(), ruleText(k, "$1").c_str(), 1, nullptr));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                std::fprintf(stderr, "libpq prepare: %s\n", PQerrorMessage(conn_.get()));
        }
    }
    long change(const std::string& id) {
        long cells = 0;
        const char* values[] = {id.c_str()};
        for (int k = 0; k < kRules; ++k) {
            const std::string name = "r" + std::to_string(k);
            Result r(PQexecPrepared(conn_.get(), name.c_str(), 1, values, nullptr, nullptr, 0));
            const int rows = PQntuples(r.get()), columns = PQnfields(r.get());
            for (int c = 0; c < columns; ++c) names_.push_back(QString::fromUtf8(PQfname(r.get(), c)));
            for (int row = 0; row < rows; ++row)
                for (int c = 0; c < columns; ++c) {
                    texts_.push_back(QString::fromUtf8(PQgetvalue(r.get(), row, c),
                                                       PQgetlength(r.get(), row, c)));
                    ++cells;
                }
            names_.clear();
            texts_.clear();
        }
        return cells;
    }

  private:
    Conn conn_;
    QStringList names_, texts_;
};

// The ODBC engine through the client connection.
class OdbcSide {
  public:
    OdbcSide() {
        connection_.open(QStringLiteral(
            "Provider=MSDASQL;Data Source=kivbench;Initial Catalog=;User ID=postgres;Password="));
        for (int k = 0; k < kRules; ++k) texts_.push_back(QString::fromStdString(ruleText(k, "?")));
    }
    plat::db::ClientConnection& connection() { return connection_; }
    long change(const std::string& id) {
        long cells = 0;
        const std::vector<QString> values{QString::fromStdString(id)};
        for (const QString& text : texts_) {
            plat::db::RowSet rs = connection_.executeBound(text, values);
            cells += rs.recordCount() * rs.fieldCount();
        }
        return cells;
    }

  private:
    plat::db::ClientConnection connection_;
    std::vector<QString> texts_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
    dbtest::PgServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "odbc_bench: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    dbtest::odbc().addDataSource(
        QStringLiteral("kivbench"),
        QStringLiteral("Driver=PostgreSQL\nServername=%1\nPort=5432\nDatabase=postgres\n"
                       "UseServerSidePrepare=1\n")
            .arg(server.socketDir()));
    int status = 0;
    try {
        OdbcSide odbc;
        odbc.connection().execute(QStringLiteral(
            "create table members (ID varchar(10) primary key, NAME varchar(60), STATUS "
            "varchar(2), CATEGORY int); insert into members select 'M' || lpad(i::text, 5, '0'), "
            "'Member number ' || i, case when i % 7 = 0 then 'I' else 'A' end, i % 10 from "
            "generate_series(1, 10000) i; analyze members"));
        LibpqSide floor(server.socketDir());
        // Untimed: both sides prepare their statements.
        for (int i = 0; i < 3; ++i)
            if (odbc.change(member(i)) != floor.change(member(i)))
                std::fprintf(stderr, "the two sides read different results\n");
        std::vector<double> o, f, ratio;
        for (int round = 0; round < rounds; ++round) {
            const std::string a = member(7 * round + 10), b = member(7 * round + 11);
            // Each side once first and once second across two rounds.
            double om = 0, fm = 0;
            if (round % 2 == 0) {
                double t = wallMs();
                odbc.change(a);
                om = wallMs() - t;
                t = wallMs();
                floor.change(b);
                fm = wallMs() - t;
            } else {
                double t = wallMs();
                floor.change(a);
                fm = wallMs() - t;
                t = wallMs();
                odbc.change(b);
                om = wallMs() - t;
            }
            o.push_back(om);
            f.push_back(fm);
            ratio.push_back(om / fm);
        }
        std::printf(
            "Median wall time per record change (%d parameterised selects), %d rounds\n"
            "  ODBC engine (psqlODBC, kept prepared, bound): %8.3f ms\n"
            "  libpq (PQprepare once, PQexecPrepared):       %8.3f ms\n",
            kRules, rounds, bench::median(o), bench::median(f));
        std::printf("odbc_ratio=%.2f\n", bench::median(ratio));
    } catch (const plat::RuntimeError& e) {
        std::fprintf(stderr, "odbc_bench: %s\n", e.description().toLocal8Bit().constData());
        status = 1;
    }
    server.stop();
    return status;
}
