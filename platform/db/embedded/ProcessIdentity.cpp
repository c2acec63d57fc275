#include "ProcessIdentity.h"

#include <unistd.h>

#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace plat::db::embedded {
namespace {

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(4096);
}

// The boot and the start time (clock ticks since boot) of process `pid`, or empty.
QString startOf(long long pid) {
    static const QByteArray boot = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name is in parentheses and may hold blanks; the fields after it are plain.
    const qsizetype close = stat.lastIndexOf(')');
    if (boot.isEmpty() || close < 0) return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the line is the start time; fields.at(0) is field 3 (the state).
    if (fields.size() < 20) return {};
    return QString::fromLatin1(boot.trimmed()) + QLatin1Char('/') +
           QString::fromLatin1(fields.at(19));
}

}  // namespace

const ProcessIdentity& ProcessIdentity::current() {
    static const ProcessIdentity self{QSysInfo::machineHostName(),
                                      static_cast<long long>(::getpid()),
                                      startOf(static_cast<long long>(::getpid()))};
    return self;
}

bool ProcessIdentity::isRunning(long long pid, const QString& start) {
    if (pid <= 0 || start.isEmpty() || current().start.isEmpty()) return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    const QString now = startOf(pid);
    // Unreadable: the process ended between the two looks, or it cannot be told; leave it.
    if (now.isEmpty()) return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
    return now == start;
}

}  // namespace plat::db::embedded
