/*
 * Holds a complete result as one flat block of cells and walks it with a row index, so moving
 * costs nothing but an increment. The cell in row r and column c lies at r * width + c, which both
 * ways of building a row set must make true. Members that need an open set or a current row check
 * that first and raise the numbered error for it. The position runs from 0 to the row count, and
 * the count itself means the end.
 */
#include "RowSet.h"

#include "../RuntimeError.h"
#include "Connection.h"

namespace plat::db {
namespace {
RuntimeError closedError() {
    return {3704, QStringLiteral("Operation is not allowed when the object is closed.")};
}
RuntimeError noCurrentRow() {
    return {3021, QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                 "deleted. Requested operation requires a current record.")};
}
RuntimeError notInCollection() {
    return {3265, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                 "requested name or ordinal.")};
}
}  // namespace

RowSet::RowSet(QStringList columns, std::vector<std::vector<Value>> rows)
    : open_(true), columns_(std::move(columns)), rows_(rows.size()) {
    const auto width = static_cast<size_t>(columns_.size());
    cells_.reserve(rows_ * width);
    for (auto& row : rows) {
        // A short row is filled up with default values and a long one cut, since a single row of
        // another width would shift every cell after it.
        row.resize(width);
        for (Value& v : row) cells_.push_back(std::move(v));
    }
}

RowSet RowSet::fromCells(QStringList columns, std::vector<Value> cells) {
    RowSet rs;
    rs.open_ = true;
    // Counted before the columns are moved away. No columns means no rows, which also avoids a
    // division by zero; cells left over after the last full row are not counted.
    rs.rows_ = columns.isEmpty() ? 0 : cells.size() / static_cast<size_t>(columns.size());
    rs.columns_ = std::move(columns);
    rs.cells_ = std::move(cells);
    return rs;
}

void RowSet::open(const QString& sql, Connection& connection) {
    if (open_)
        throw RuntimeError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
    *this = connection.execute(sql, CommandOptions::Text);
}

void RowSet::close() {
    requireOpen();
    open_ = false;
    // Released, not cleared: clearing a list shared with the statement's kept names would
    // allocate an empty copy of it.
    columns_ = QStringList();
    cells_ = std::vector<Value>();
    rows_ = 0;
    current_ = 0;
}

void RowSet::requireOpen() const {
    if (!open_) throw closedError();
}

void RowSet::requireRow() const {
    requireOpen();
    if (current_ >= rows_) throw noCurrentRow();
}

bool RowSet::eof() const {
    requireOpen();
    return current_ >= rows_;
}

void RowSet::moveFirst() {
    requireOpen();
    current_ = 0;
}

void RowSet::moveNext() {
    // Stepping off the last row is allowed and reaches the end; only the next step raises 3021.
    requireRow();
    ++current_;
}

long RowSet::recordCount() const {
    requireOpen();
    return static_cast<long>(rows_);
}

int RowSet::fieldCount() const {
    requireOpen();
    return static_cast<int>(columns_.size());
}

QString RowSet::fieldName(int index) const {
    requireOpen();
    if (index < 0 || index >= columns_.size()) throw notInCollection();
    return columns_[index];
}

// Of several columns with the same name the first is found. A closed row set has no columns left,
// so the answer is -1 rather than an error.
int RowSet::indexOf(const QString& name) const {
    // Names equal without regard to case have the same length (case folding keeps it).
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].size() == name.size() &&
            columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Value& RowSet::value(int index) const {
    requireOpen();
    // The column is checked before the row, so an unknown position raises 3265 even at the end.
    // With 3 columns, row 2 and index 1 give cell 2 * 3 + 1 = 7.
    if (index < 0 || index >= columns_.size()) throw notInCollection();
    requireRow();
    return cells_[current_ * static_cast<size_t>(columns_.size()) + static_cast<size_t>(index)];
}

const Value& RowSet::value(const QString& name) const {
    // Checked before the lookup, which would otherwise report a closed row set as an unknown name,
    // 3265 instead of 3704.
    requireOpen();
    const int index = indexOf(name);
    if (index < 0) throw notInCollection();
    return value(index);
}

}  // namespace plat::db
