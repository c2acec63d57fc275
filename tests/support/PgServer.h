#pragma once
// A private ODBC driver list and a throwaway PostgreSQL server, for the tests and benchmarks of
// the ODBC engine.
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dbtest {

inline const QString kSqliteDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
inline const QString kPgDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");
inline const QString kTdsDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
inline const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// A private driver list: ODBCSYSINI points at a directory of our own, so no system file is read
// or written. Must be set up before the first ODBC call of the process. The drivers stay loaded
// until the process ends (DontDLClose), so that the leak check of an instrumented build still
// knows which driver holds memory at exit.
class PrivateOdbc {
  public:
    PrivateOdbc() {
        write(QStringLiteral("odbcinst.ini"),
              QStringLiteral("[SQLite3]\nDriver=%1\nDontDLClose=1\n\n[PostgreSQL]\nDriver=%2\n"
                             "DontDLClose=1\n\n[FreeTDS]\nDriver=%3\nDontDLClose=1\n")
                  .arg(kSqliteDriver, kPgDriver, kTdsDriver));
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    void addDataSource(const QString& name, const QString& body) {
        dsns += QStringLiteral("[%1]\n%2\n").arg(name, body);
        write(QStringLiteral("odbc.ini"), dsns);
    }
    QTemporaryDir dir;

  private:
    void write(const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }
    QString dsns;
};

inline PrivateOdbc& odbc() {
    static PrivateOdbc instance;
    return instance;
}

// A PostgreSQL server of the tests' own, on a Unix socket in a private directory. The server
// refuses to run as root, so as root it runs as "nobody".
class PgServer {
  public:
    bool start(QString* why) {
        if (!QFile::exists(kPgBin + QStringLiteral("/initdb")) || !QFile::exists(kPgDriver)) {
            *why = QStringLiteral("PostgreSQL server or its ODBC driver not installed");
            return false;
        }
        asRoot_ = geteuid() == 0;
        if (asRoot_ && !run(QStringLiteral("chown"),
                            {QStringLiteral("nobody:nogroup"), dir_.path()}, false, why))
            return false;
        const QString data = dir_.filePath(QStringLiteral("data"));
        if (!run(kPgBin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 true, why))
            return false;
        return launch(why);
    }
    // Stops the server the way `mode` ("fast": backends are told the administrator shuts them
    // down; "immediate": they are killed) and starts it again on the same data.
    bool restart(const QString& mode, QString* why) {
        if (!started_) {
            *why = QStringLiteral("server not running");
            return false;
        }
        if (!halt(mode, why)) return false;
        return launch(why);
    }
    void stop() {
        if (!started_) return;
        QString ignored;
        halt(QStringLiteral("immediate"), &ignored);
    }
    // Starts a stopped server again on the same data.
    bool startAgain(QString* why) { return started_ || launch(why); }
    QString socketDir() const { return dir_.path(); }

  private:
    bool launch(QString* why) {
        if (!run(kPgBin + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                  dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"),
                  QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(dir_.path()),
                  QStringLiteral("start")},
                 true, why))
            return false;
        started_ = true;
        return true;
    }
    bool halt(const QString& mode, QString* why) {
        const bool stopped =
            run(kPgBin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 mode, QStringLiteral("-w"), QStringLiteral("stop")},
                true, why);
        started_ = !stopped;
        return stopped;
    }
    bool run(const QString& program, QStringList args, bool asServer, QString* why) {
        QProcess p;
        QString exe = program;
        if (asServer && asRoot_) {
            if (!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
                args =
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), program} +
                    args;
                exe = QStringLiteral("setpriv");
            } else {
                args = QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                   QStringLiteral("--"), program} +
                       args;
                exe = QStringLiteral("runuser");
            }
        }
        p.setWorkingDirectory(dir_.path());
        p.start(exe, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            *why = exe + QStringLiteral(" failed: ") +
                   QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }
    QTemporaryDir dir_;
    bool asRoot_ = false;
    bool started_ = false;
};


}  // namespace dbtest
