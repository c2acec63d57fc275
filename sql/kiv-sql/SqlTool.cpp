/*
 * Passes batches to the connection, which streams their results into the writer, and turns a
 * thrown failure into a report and status 1. run() splits a script, numbers its batches from 1 and
 * leaves the repeats to runBatch(). report() needs no SqlTool, so that a failure to create or open
 * a database can be printed before one exists.
 */
#include "SqlTool.h"

#include <vector>

#include "platform/db/SqlScript.h"

namespace {

void printMessage(long number, const QString& state, const QString& text, QTextStream& errors) {
    errors << "Msg " << number;
    if (!state.isEmpty()) errors << ", State " << state;
    errors << ": " << text << '\n';
}

}  // namespace

SqlTool::SqlTool(plat::db::Connection& connection, ResultWriter& writer, QTextStream& errors)
    : connection_(connection), writer_(writer), errors_(errors) {}

int SqlTool::run(const QString& script, const QString& origin) {
    int number = 0;
    for (const plat::db::SqlScript::Batch& batch : plat::db::SqlScript::split(script))
        if (runBatch(batch.text, batch.repeat, origin, ++number, batch.firstLine) != 0) return 1;
    return 0;
}

int SqlTool::runBatch(const QString& text, int repeat, const QString& origin, int number,
                      int firstLine) {
    // A repeat of zero or less runs nothing and returns 0; a failure drops the repeats that
    // remain.
    for (int i = 0; i < repeat; ++i) {
        try {
            connection_.executeStreamed(text, writer_);
        } catch (const plat::RuntimeError& e) {
            writer_.flush();  // what came before the failure, before the failure's report
            report(e, &connection_, errors_);
            // The server may name the failing statement's line in the batch.
            int line = 0;
            // The first record with both a number and a positive line decides; later ones are
            // ignored.
            for (const auto& m : connection_.errors())
                if (m.number != 0 && m.line > 0 && line == 0) line = m.line;
            errors_ << "kiv-sql: " << origin << ", batch " << number;
            if (line > 0)
                errors_ << ", line " << (firstLine + line - 1) << '\n';
            else
                errors_ << " (from line "
                        << (firstLine + (text.startsWith(QLatin1Char('\n')) ? 1 : 0)) << ")\n";
            errors_.flush();
            return 1;
        }
    }
    writer_.flush();
    return 0;
}

int SqlTool::report(const plat::RuntimeError& error, plat::db::Connection* connection,
                    QTextStream& errors) {
    std::vector<plat::db::DriverMessage> records;
    if (connection)
        for (const auto& m : plat::db::reasonsFirst(connection->errors()))
            if (m.number != 0) records.push_back(m);
    bool described = false;
    // Compared by text, so an error the driver also recorded is printed once, from its record,
    // with its state.
    for (const auto& m : records) described = described || m.description == error.description();
    // The client's own error (one no driver record carries) comes first.
    if (!described) printMessage(error.number(), {}, error.description(), errors);
    for (const auto& m : records) printMessage(m.nativeNumber, m.sqlState, m.description, errors);
    errors.flush();
    return 1;
}
