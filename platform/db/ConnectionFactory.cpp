/*
 * Gives a connection default ways to run a batch and creates the connection objects. Streaming
 * runs on executeAll, which runs on execute, so by default a batch has finished before the sink
 * hears anything. The maker is kept per thread, so one installed on one thread does not affect
 * create() on another.
 */
#include "ConnectionFactory.h"

#include "../RuntimeError.h"
#include "ClientConnection.h"

namespace plat::db {
namespace {
thread_local ConnectionFactory::Maker t_maker;
}

Connection::~Connection() = default;

std::vector<StatementResult> Connection::executeAll(const QString& sql) {
    std::vector<StatementResult> results;
    // The count is -1 because execute gives only a row set; executeStreamed passes it on when that
    // set is not open.
    results.push_back({execute(sql, CommandOptions::Text), -1});
    return results;
}

void Connection::executeStreamed(const QString& sql, ResultSink& sink) {
    std::vector<StatementResult> results = executeAll(sql);
    for (const DriverMessage& m : errors_)
        if (m.number == 0) sink.information(m.description);
    for (StatementResult& r : results) {
        if (!r.rows.isOpen()) {
            sink.rowsAffected(r.rowsAffected);
            continue;
        }
        QStringList names;
        for (int c = 0; c < r.rows.fieldCount(); ++c) names << r.rows.fieldName(c);
        sink.columns(names);
        // Counts rows as they are handed over; an open but empty set still reports its columns and
        // 0.
        long long count = 0;
        std::vector<Value> values;
        for (; !r.rows.eof(); r.rows.moveNext(), ++count) {
            values.clear();
            for (int c = 0; c < r.rows.fieldCount(); ++c) values.push_back(r.rows.value(c));
            sink.row(values);
        }
        sink.endRows(count);
    }
}

RowSet Connection::executeBound(const QString&, const std::vector<QString>&) {
    throw RuntimeError(3251, QStringLiteral("The connection does not take parameters."));
}

std::unique_ptr<Connection> ConnectionFactory::create() {
    if (t_maker) return t_maker();
    return std::make_unique<ClientConnection>();
}

void ConnectionFactory::setMaker(Maker maker) {
    t_maker = std::move(maker);
}

}  // namespace plat::db
