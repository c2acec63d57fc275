/*
 * Holds a grid's texts as a vector of rows and tells attached views about changes to them through
 * Qt's model signals. The column count and alignments are kept apart from the cells, so they hold
 * even while there are no rows. A batch is one long model reset: beginBatch opens it, the setters
 * then change the data silently, and endBatch closes it so that views read everything anew. Reads
 * outside the grid give defaults, while writes there raise error 9.
 */
#include "GridModel.h"

#include "platform/RuntimeError.h"

namespace kiv {

namespace {
plat::RuntimeError outOfRange() {
    return {9, QStringLiteral("Subscript out of range")};
}
}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setRows(int rows) {
    if (rows < 0) throw plat::RuntimeError::invalidProcedureCall();
    const int old = this->rows();
    if (rows == old) return;
    // The reset opened by beginBatch is still pending, and Qt's row insert and remove
    // announcements must not be mixed into it.
    if (batch_) {
        cells_.resize(static_cast<size_t>(rows), std::vector<QString>(static_cast<size_t>(cols_)));
        return;
    }
    if (rows > old) {
        // Both ends of the range count: growing from 3 rows to 5 announces rows 3 and 4, and
        // shrinking from 5 to 3 removes the same two.
        beginInsertRows({}, old, rows - 1);
        cells_.resize(static_cast<size_t>(rows), std::vector<QString>(static_cast<size_t>(cols_)));
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, old - 1);
        cells_.resize(static_cast<size_t>(rows));
        endRemoveRows();
    }
}

void GridModel::setCols(int cols) {
    if (cols < 0) throw plat::RuntimeError::invalidProcedureCall();
    if (cols == cols_) return;
    // A batch already holds a reset open, so a second one is not started inside it.
    if (!batch_) beginResetModel();
    cols_ = cols;
    for (auto& row : cells_) row.resize(static_cast<size_t>(cols));
    // Columns that remain keep their alignment; new ones start at the left.
    alignments_.resize(static_cast<size_t>(cols), Qt::AlignLeft | Qt::AlignVCenter);
    if (!batch_) endResetModel();
}

QString GridModel::text(int row, int col) const {
    if (row < 0 || row >= rows() || col < 0 || col >= cols_) return {};
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void GridModel::setText(int row, int col, const QString& text) {
    if (row < 0 || row >= rows() || col < 0 || col >= cols_) throw outOfRange();
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
    if (!batch_) {
        const QModelIndex at = index(row, col);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

void GridModel::clearTexts() {
    for (auto& row : cells_)
        for (QString& cell : row) cell.clear();
    // With no rows or no columns the corner indexes would be invalid, so nothing is announced.
    if (!batch_ && rows() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows() - 1, cols_ - 1), {Qt::DisplayRole});
}

Qt::Alignment GridModel::colAlignment(int col) const {
    if (col < 0 || col >= cols_) return Qt::AlignLeft | Qt::AlignVCenter;
    return alignments_[static_cast<size_t>(col)];
}

void GridModel::setColAlignment(int col, Qt::Alignment alignment) {
    if (col < 0 || col >= cols_) throw outOfRange();
    alignments_[static_cast<size_t>(col)] = alignment;
    if (!batch_ && rows() > 0)
        emit dataChanged(index(0, col), index(rows() - 1, col), {Qt::TextAlignmentRole});
}

void GridModel::beginBatch() {
    if (batch_) return;
    beginResetModel();
    batch_ = true;
}

void GridModel::endBatch() {
    if (!batch_) return;
    // The flag falls first, so slots run by the reset already see inBatch() as false.
    batch_ = false;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A table has no tree below its cells, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // During a batch a view may still ask about rows that are gone.
    const int row = index.row();
    const int col = index.column();
    if (!index.isValid() || row >= rows() || col >= cols_) return {};
    switch (role) {
        case Qt::DisplayRole:
            return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
        case Qt::ToolTipRole: {
            // The whole text, for a cell too narrow to show it.
            const QString& text = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
            // An empty variant keeps the view from popping up an empty tooltip.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignments_[static_cast<size_t>(col)]);
        case Qt::BackgroundRole:
            if (isFixed(row, col) && fixedBackground_.style() != Qt::NoBrush)
                return fixedBackground_;
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Fixed cells can be clicked but are never highlighted as a selection.
    if (isFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace kiv
