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
    : open_(true), columns_(std::move(columns)), rows_(std::move(rows)) {}

void RowSet::open(const QString& sql, Connection& connection) {
    if (open_)
        throw RuntimeError(3705,
                           QStringLiteral("Operation is not allowed when the object is open."));
    *this = connection.execute(sql, CommandOptions::Text);
}

void RowSet::close() {
    requireOpen();
    open_ = false;
    columns_.clear();
    rows_.clear();
    current_ = 0;
}

void RowSet::requireOpen() const {
    if (!open_) throw closedError();
}

void RowSet::requireRow() const {
    requireOpen();
    if (current_ >= rows_.size()) throw noCurrentRow();
}

bool RowSet::eof() const {
    requireOpen();
    return current_ >= rows_.size();
}

void RowSet::moveFirst() {
    requireOpen();
    current_ = 0;
}

void RowSet::moveNext() {
    requireRow();
    ++current_;
}

long RowSet::recordCount() const {
    requireOpen();
    return static_cast<long>(rows_.size());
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

int RowSet::indexOf(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const Value& RowSet::value(int index) const {
    requireOpen();
    if (index < 0 || index >= columns_.size()) throw notInCollection();
    requireRow();
    return rows_[current_][static_cast<size_t>(index)];
}

const Value& RowSet::value(const QString& name) const {
    requireOpen();
    const int index = indexOf(name);
    if (index < 0) throw notInCollection();
    return value(index);
}

}  // namespace plat::db
