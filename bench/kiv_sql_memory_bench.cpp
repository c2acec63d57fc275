// kiv-sql's memory as results grow: the peak resident size of kiv-sql printing N rows of one
// select from an embedded database, against the floor, SQLite's own shell printing the same rows
// from the same file. Both run with their output thrown away, interleaved in rounds; reported
// are the medians for 3 000 and 300 000 rows and the median ratio kiv-sql / floor. Rows printed
// as they arrive keep kiv-sql's peak flat: its figure for 300 000 rows stays near the one for
// 3 000, as the floor's does.
//   kiv_sql_memory_bench [rounds]    (kiv-sql from this build; sqlite3 from PATH)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

// Runs `argv` with standard output to /dev/null; the child's peak resident size in KiB, or -1.
long peakKib(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

std::string rowsQuery(long rows) {
    return "select x, 'row ' || x || ' of the result' as note from (with recursive c(x) as "
           "(select 1 union all select x + 1 from c where x < " +
           std::to_string(rows) + ") select x from c)";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir dir;
    const std::string db = dir.filePath(QStringLiteral("bench.db")).toStdString();
    plat::db::EmbeddedEngine::createDatabase(QString::fromStdString(db));
    std::printf("%-8s %12s %12s %8s\n", "rows", "kiv-sql KiB", "sqlite3 KiB", "ratio");
    for (const long rows : {3000L, 300000L}) {
        std::vector<double> kiv, floor, ratio;
        for (int r = 0; r < rounds; ++r) {
            const long k = peakKib({KIV_SQL_PATH, "-S", db, "-Q", rowsQuery(rows)});
            const long f = peakKib({"sqlite3", db, rowsQuery(rows)});
            if (k < 0 || f < 0) {
                std::fprintf(stderr, "a run failed (is sqlite3 installed?)\n");
                return 1;
            }
            kiv.push_back(static_cast<double>(k));
            floor.push_back(static_cast<double>(f));
            ratio.push_back(static_cast<double>(k) / static_cast<double>(f));
        }
        std::printf("%-8ld %12.0f %12.0f %8.2f\n", rows, bench::median(kiv), bench::median(floor),
                    bench::median(ratio));
    }
    return 0;
}
