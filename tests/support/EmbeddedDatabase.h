#pragma once
// A fresh embedded database in a temporary file, with the three embedded install scripts
// (host tables, KIV objects, example fixed-text procedure) already run, for tests that need a
// real engine. The file is removed with the object. Add tests/support/EmbeddedDatabase.cpp to
// the test's SOURCES; link KIV or kivplatform.
#include <QString>
#include <QTemporaryDir>

#include "platform/db/RowSet.h"

namespace test {

class EmbeddedDatabase {
  public:
    enum class Install { All, Nothing };

    explicit EmbeddedDatabase(Install install = Install::All);
    ~EmbeddedDatabase();
    EmbeddedDatabase(const EmbeddedDatabase&) = delete;
    EmbeddedDatabase& operator=(const EmbeddedDatabase&) = delete;

    // The data source to give InitializeConnection (a path ending in ".db").
    QString dataSource() const { return path_; }
    // A connection string for this database with empty catalog, user and password.
    QString connectionString() const;

    // Runs a script (batches separated by lines holding only "go") on a connection of its own;
    // raises the first failing statement's RuntimeError.
    void exec(const QString& script) const;
    // Runs a script file of sql/embedded (by file name) or any path.
    void runScript(const QString& fileName) const;
    // The first result with columns of `sql`, on a connection of its own.
    plat::db::RowSet query(const QString& sql) const;
    // The first column of the first row as text (NULL as empty), or empty when there is no row.
    QString scalar(const QString& sql) const;

    // Stores (or replaces) one row of System_Params.
    void setParameter(const QString& name, const QString& value) const;
    // Gives the host tables a host version and checksum that an administrator has already
    // acknowledged, so that a first start shows no change reminder (it only records its version).
    void acknowledgeHostChanges() const;

    // The folder of the SQL Server scripts (sql/) and of the embedded ones (sql/embedded/).
    static QString sqlDirectory();
    static QString embeddedScriptDirectory();

  private:
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace test
