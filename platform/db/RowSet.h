#pragma once
// A row set read completely when it is opened (client-side, forward-only cursor): exact record
// count, and the connection is free again at once.
#include <QString>
#include <QStringList>
#include <vector>

#include "../PlatformExport.h"
#include "../Value.h"

namespace plat::db {

class Connection;

class PLATFORM_EXPORT RowSet {
  public:
    RowSet() = default;  // not open
    // An open row set over a result; positioned on the first row.
    RowSet(QStringList columns, std::vector<std::vector<Value>> rows);
    // The same over the result's values row after row, `columns.size()` to a row: one block of
    // memory for the whole result.
    static RowSet fromCells(QStringList columns, std::vector<Value> cells);

    // Runs `sql` on `connection` (as Connection::execute) and takes its first result with
    // columns; raises the statement's error. Re-opening an open row set raises 3705.
    void open(const QString& sql, Connection& connection);
    bool isOpen() const { return open_; }
    void close();

    // Raise 3704 "Operation is not allowed when the object is closed." when not open.
    bool eof() const;
    void moveFirst();
    void moveNext();  // at the end raises 3021
    long recordCount() const;
    int fieldCount() const;
    QString fieldName(int index) const;  // 3265 for an unknown position
    // The current row's value; 3021 at the end, 3265 for an unknown position or name.
    // Names match without regard to case.
    const Value& value(int index) const;
    const Value& value(const QString& name) const;
    int indexOf(const QString& name) const;  // -1 when absent

  private:
    void requireOpen() const;
    void requireRow() const;

    bool open_ = false;
    QStringList columns_;
    std::vector<Value> cells_;  // row after row
    size_t rows_ = 0;
    size_t current_ = 0;
};

// One statement's outcome within a batch.
struct StatementResult {
    RowSet rows;                  // open when the statement yields columns
    long long rowsAffected = -1;  // rows an insert, update or delete changed; else -1
};

}  // namespace plat::db
