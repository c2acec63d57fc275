#pragma once
// Reading a statement's result: the values of its cells, its column names, and a row set the
// engine made itself handed to a sink. A statement kept for the next run keeps its names and
// the texts of its last result, so that a value that comes again is shared, not converted again.
#include <sqlite3.h>

#include <QStringList>
#include <cstddef>

#include "../ResultSink.h"
#include "../RowSet.h"
#include "CompiledBatch.h"

namespace plat::db::embedded {

// The value of column `c` of the current row, which is cell `cell` of the result. With `kept`,
// a text equal to the one the statement gave at that cell the last time is shared from it, and
// `grew` is set when it holds a new text.
Value columnValue(sqlite3_stmt* st, int c, KeptStatement* kept, size_t cell, bool& grew);
// The value of column `c` of the current row as a sink receives it: bytes shown as SQL Server
// shows them.
Value streamedValue(sqlite3_stmt* st, int c);
// The result's column names; a kept statement keeps them until SQLite prepares it again.
QStringList columnNames(sqlite3_stmt* st, int columns, KeptStatement* kept);

}  // namespace plat::db::embedded
