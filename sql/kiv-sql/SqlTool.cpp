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

int SqlTool::run(const QString& script) {
    for (const plat::db::SqlScript::Batch& batch : plat::db::SqlScript::split(script)) {
        for (int i = 0; i < batch.repeat; ++i) {
            try {
                for (plat::db::StatementResult& r : connection_.executeAll(batch.text)) {
                    if (r.rows.isOpen())
                        writer_.writeRows(r.rows);
                    else
                        writer_.writeRowsAffected(r.rowsAffected);
                }
            } catch (const plat::RuntimeError& e) {
                return report(e, &connection_, errors_);
            }
        }
    }
    return 0;
}

int SqlTool::report(const plat::RuntimeError& error, plat::db::Connection* connection,
                    QTextStream& errors) {
    std::vector<plat::db::DriverMessage> records;
    if (connection)
        for (const auto& m : plat::db::reasonsFirst(connection->errors()))
            if (m.number != 0) records.push_back(m);
    bool described = false;
    for (const auto& m : records) described = described || m.description == error.description();
    // The client's own error (one no driver record carries) comes first.
    if (!described) printMessage(error.number(), {}, error.description(), errors);
    for (const auto& m : records) printMessage(m.nativeNumber, m.sqlState, m.description, errors);
    errors.flush();
    return 1;
}
