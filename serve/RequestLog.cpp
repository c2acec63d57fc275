#include "RequestLog.h"

#include <unistd.h>

#include <QDateTime>
#include <cstdio>

namespace serve {

namespace {

// Control characters of a client's path would forge or break log lines.
std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void logRequest(const std::string& method, const std::string& path, int status,
                double milliseconds) {
    const std::string time = QDateTime::currentDateTimeUtc()
                                 .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))
                                 .toStdString();
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", milliseconds);
    const std::string line = time + ' ' + printable(method) + ' ' + printable(path) + ' ' +
                             std::to_string(status) + ' ' + ms + " ms\n";
    // One write per line: lines of several threads never mix.
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

}  // namespace serve
