/*
 * Gives the database tests a throwaway embedded database, a way to read one value as text, and a
 * way to run kiv-sql as a second process. TempDatabase creates the file and hands out connections
 * to it, and scalar turns the first cell of a statement's result into a string that tests can
 * compare. For tests with several processes, startKivSql returns at once and finish waits, so two
 * children can run side by side. runKivSql joins the two steps for a single child.
 */
#pragma once
// Helpers of the database client tests: a temporary embedded database and child processes.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/ClientConnection.h"
#include "platform/db/EmbeddedEngine.h"

namespace dbtest {

// What a streamed batch handed over, one line an event: "columns a,b", "row 1|NULL", "end 2",
// "count 3", "info text".
class RecordingSink : public plat::db::ResultSink {
  public:
    void columns(const QStringList& names) override {
        events << QStringLiteral("columns ") + names.join(QLatin1Char(','));
    }
    // A null cell is written as the word NULL, so a text cell holding "NULL" gives the same event.
    void row(const std::vector<plat::Value>& values) override {
        QStringList cells;
        for (const plat::Value& v : values)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toText());
        events << QStringLiteral("row ") + cells.join(QLatin1Char('|'));
    }
    void endRows(long long count) override { events << QStringLiteral("end %1").arg(count); }
    void rowsAffected(long long count) override { events << QStringLiteral("count %1").arg(count); }
    void information(const QString& text) override { events << QStringLiteral("info ") + text; }
    QStringList events;
};

// Must outlive the connections it hands out, because the directory goes with it. Declare it before
// them, so that it is destroyed after them.
class TempDatabase {
  public:
    TempDatabase() : path_(dir_.filePath(QStringLiteral("test.db"))) {
        plat::db::EmbeddedEngine::createDatabase(path_);
    }
    const QString& path() const { return path_; }
    QString connectionString(const QString& password = QStringLiteral("pw")) const {
        return QStringLiteral("Provider=MSDASQL;Application Name=KIV;Data Source=") + path_ +
               QStringLiteral(";Initial Catalog=imis;User ID=sa;Password=") + password;
    }
    std::unique_ptr<plat::db::ClientConnection> connect() const {
        auto c = std::make_unique<plat::db::ClientConnection>();
        c->open(connectionString());
        return c;
    }

  private:
    // Stays above path_: members are initialised in the order they are declared, and path_ is
    // built from this directory.
    QTemporaryDir dir_;
    QString path_;
};

// The first column of the first row as text ("NULL" for NULL, "<closed>" when no row set).
inline QString scalar(plat::db::Connection& c, const QString& sql) {
    plat::db::RowSet rs = c.execute(sql);
    if (!rs.isOpen()) return QStringLiteral("<closed>");
    // Columns but no rows, as from "select 1 as a where 0", is a different outcome from a batch
    // without columns.
    if (rs.eof()) return QStringLiteral("<no row>");
    return rs.value(0).isNull() ? QStringLiteral("NULL") : rs.value(0).toText();
}

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Does not wait for the child. The caller keeps p alive and passes it to finish.
inline void startKivSql(QProcess& p, const QStringList& args) {
    p.setProgram(QStringLiteral(KIV_SQL_PATH));
    p.setArguments(args);
    p.start();
}

// Blocks for up to 60 seconds, then reads the exit code and both streams, taken as UTF-8.
inline ProcessResult finish(QProcess& p) {
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline ProcessResult runKivSql(const QStringList& args) {
    QProcess p;
    startKivSql(p, args);
    return finish(p);
}

}  // namespace dbtest
