/*
 * Shows a GridModel in a table view and keeps its own current row, column and selection end beside
 * the view's current index. Program changes go from row_ and col_ to the view through showCurrent;
 * user moves come back through takeCurrentFromView, and showing_ stops the first path from setting
 * off the second. Widths are kept here in twips, because a model reset loses the view's pixel
 * widths and applyWidths must restore them. Switching redraw off opens a model batch; switching it
 * on closes the batch and then selects the current row.
 */
#include "GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

#include "kiv/editor/GridModel.h"
#include "platform/RuntimeError.h"

namespace kiv {

namespace {
plat::RuntimeError outOfRange() {
    return {9, QStringLiteral("Subscript out of range")};
}
// How near a border the mouse must be to take it, and the narrowest a user makes a column.
constexpr int kBorderReach = 3;
constexpr int kNarrowest = 8;
}  // namespace

GridView::GridView(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    // setModel also installs the selection model that the connection below listens to, so it has
    // to come first.
    setModel(model_);
    model_->setFixedBackground(palette().button());
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    viewport()->setMouseTracking(true);  // the resize cursor over a border

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // While redraw is off, the view's own moves of its current index are ignored, so
                // row_ and col_ keep what the program set.
                if (!showing_ && redraw_) takeCurrentFromView(current);
            });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A click on the cell that is already current raises no currentChanged, so the position is
        // taken here too, and before Click, so that a handler reads the clicked row.
        takeCurrentFromView(index);
        emit Click();
    });
    // A reset (the end of a batch, or new columns) forgets the widths: put them back.
    connect(model_, &QAbstractItemModel::modelReset, this, &GridView::applyWidths);
}

GridView::~GridView() = default;

int GridView::rows() const {
    return model_->rows();
}

void GridView::setRows(int rows) {
    if (rows == model_->rows()) return;
    model_->setRows(rows);
    // With row 7 current, a cut to 5 rows makes row 4 current; an emptied grid goes back to row 0.
    if (row_ >= rows) row_ = rows > 0 ? rows - 1 : 0;
    if (rowSel_ >= rows) rowSel_ = row_;
    emit rowsChanged(rows);
}

int GridView::cols() const {
    return model_->cols();
}

void GridView::setCols(int cols) {
    // The model throws for a negative count before the width lists change.
    model_->setCols(cols);
    widths_.resize(static_cast<size_t>(cols), -1);
    userSized_.resize(static_cast<size_t>(cols), false);
    if (col_ >= cols) col_ = cols > 0 ? cols - 1 : 0;
    applyWidths();
}

void GridView::setRow(int row) {
    // In a grid without rows even row 0 is refused.
    if (row < 0 || row >= rows()) throw outOfRange();
    const bool changed = row != row_;
    row_ = row;
    rowSel_ = row;
    showCurrent();
    if (changed) emit rowChanged(row);
}

void GridView::setCol(int col) {
    if (col < 0 || col >= cols()) throw outOfRange();
    col_ = col;
    showCurrent();
}

QString GridView::textMatrix(int row, int col) const {
    return model_->text(row, col);
}

void GridView::setTextMatrix(int row, int col, const QString& text) {
    model_->setText(row, col, text);
}

void GridView::clear() {
    model_->clearTexts();
}

int GridView::colWidth(int col) const {
    if (col < 0 || col >= cols()) throw outOfRange();
    return widths_[static_cast<size_t>(col)];
}

void GridView::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols()) throw outOfRange();
    widths_[static_cast<size_t>(col)] = twips;
    // Within a batch the width is only noted, and the reset at its end applies it. Conversion
    // rounds to the nearest pixel: 1507 twips give 100 and 1508 give 101.
    if (!model_->inBatch()) setColumnWidth(col, twipsToPixels(twips));
}

bool GridView::userSized(int col) const {
    if (col < 0 || col >= cols()) throw outOfRange();
    return userSized_[static_cast<size_t>(col)];
}

int GridView::borderAt(const QPoint& pos) const {
    if (rowAt(pos.y()) != 0) return -1;
    // The nearest border within reach; from the right, so that a column shrunk to nothing can
    // still be widened again.
    for (int c = cols() - 1; c >= 0; --c) {
        if (isColumnHidden(c)) continue;
        const int right = columnViewportPosition(c) + columnWidth(c);
        // A border at x = 120 is taken from 117 to 123.
        if (std::abs(pos.x() - right) <= kBorderReach) return c;
    }
    return -1;
}

void GridView::userWidth(int col, int pixels) {
    setColumnWidth(col, pixels);
    // 100 pixels are stored as 1500 twips, which convert back to exactly 100.
    widths_[static_cast<size_t>(col)] = pixels * 15;
    userSized_[static_cast<size_t>(col)] = true;
}

void GridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const int c = borderAt(event->position().toPoint()); c >= 0) {
            // The press is kept from the base class, so starting a drag does not move the current
            // cell.
            resizing_ = c;
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (resizing_ >= 0) {
        // The width runs from the column's left edge to the mouse: with the edge at 40 and the
        // mouse at 42 it would be 2, so it is raised to 8.
        userWidth(resizing_, std::max(kNarrowest, pos.x() - columnViewportPosition(resizing_)));
        event->accept();
        return;
    }
    if (borderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    QTableView::mouseMoveEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    if (resizing_ >= 0) {
        resizing_ = -1;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (const int c = borderAt(event->position().toPoint()); c >= 0) {
        userWidth(c, std::max(kNarrowest, sizeHintForColumn(c)));
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void GridView::setColAlignment(int col, Qt::Alignment alignment) {
    model_->setColAlignment(col, alignment);
}

void GridView::setRedraw(bool on) {
    if (on == redraw_) return;
    redraw_ = on;
    if (on) {
        // The reset drops the view's current index and selection, so showCurrent must follow it;
        // redraw_ is already true by then, or showCurrent would return at once.
        model_->endBatch();
        showCurrent();
        viewport()->update();
    } else {
        model_->beginBatch();
    }
    emit redrawChanged(on);
}

void GridView::showCurrent() {
    if (!redraw_) return;
    showing_ = true;
    // An empty grid gives an invalid index, and the selection is cleared instead.
    const QModelIndex current = model_->index(row_, col_);
    if (current.isValid())
        selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    showing_ = false;
}

void GridView::takeCurrentFromView(const QModelIndex& current) {
    if (!current.isValid()) return;
    const bool changed = current.row() != row_;
    row_ = current.row();
    col_ = current.column();
    rowSel_ = row_;
    if (changed) emit rowChanged(row_);
}

void GridView::applyWidths() {
    for (size_t c = 0; c < widths_.size(); ++c)
        if (widths_[c] >= 0) setColumnWidth(static_cast<int>(c), twipsToPixels(widths_[c]));
}

}  // namespace kiv
