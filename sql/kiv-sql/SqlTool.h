#pragma once
// Runs kiv-sql's batches on an open connection: splits scripts into batches, runs each batch as
// often as its "GO N" says, prints every result, count and message as it arrives, and reports a
// failure with every diagnostic record the driver left and where the failing batch stands.
#include <QString>
#include <QTextStream>

#include "ResultWriter.h"
#include "platform/RuntimeError.h"
#include "platform/db/Connection.h"

class SqlTool {
  public:
    SqlTool(plat::db::Connection& connection, ResultWriter& writer, QTextStream& errors);
    SqlTool(const SqlTool&) = delete;
    SqlTool& operator=(const SqlTool&) = delete;

    // Runs the script's batches in order and stops at the first that fails. `origin` names the
    // script in a failure's report (a file name, "standard input"). Returns the exit status: 0
    // when all ran, 1 after a failure.
    int run(const QString& script, const QString& origin);
    // Runs one batch `repeat` times; it is batch `number` of `origin` and begins on its line
    // `firstLine`. Returns 0, or 1 after a failure (reported).
    int runBatch(const QString& text, int repeat, const QString& origin, int number, int firstLine);

    // Prints a failure as "Msg N[, State S]: text" lines (N the server's or driver's number),
    // one for each diagnostic record, the driver's own reasons first; returns 1.
    static int report(const plat::RuntimeError& error, plat::db::Connection* connection,
                      QTextStream& errors);

  private:
    plat::db::Connection& connection_;
    ResultWriter& writer_;
    QTextStream& errors_;
};
