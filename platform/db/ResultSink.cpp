/*
 * Replays an open row set into a sink, and leaves the row set at its end.
 */
#include "ResultSink.h"

#include "RowSet.h"

namespace plat::db {

void streamRows(RowSet& rows, ResultSink& sink) {
    QStringList names;
    for (int c = 0; c < rows.fieldCount(); ++c) names << rows.fieldName(c);
    sink.columns(names);
    long long count = 0;
    std::vector<Value> values;
    for (; !rows.eof(); rows.moveNext(), ++count) {
        // One vector serves every row, so a sink that wants to keep values must copy them before
        // it returns.
        values.clear();
        for (int c = 0; c < rows.fieldCount(); ++c) values.push_back(rows.value(c));
        sink.row(values);
    }
    sink.endRows(count);
}

}  // namespace plat::db
