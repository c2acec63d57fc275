#pragma once
// The cells of a grid as texts: row 0 and column 0 are the fixed header row and column, data
// starts at row 1. Each cell's whole text is also its tooltip. Changes can be gathered while the view is told nothing (a batch) and shown
// in one go at its end, so that growing the grid one row at a time costs no more than the rows.
#include <QAbstractTableModel>
#include <QBrush>
#include <QString>
#include <vector>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);
    GridModel(const GridModel&) = delete;
    GridModel& operator=(const GridModel&) = delete;

    int rows() const { return static_cast<int>(cells_.size()); }
    // Added rows are empty; the texts of the remaining rows stay.
    void setRows(int rows);
    int cols() const { return cols_; }
    void setCols(int cols);

    // Empty text outside the grid.
    QString text(int row, int col) const;
    // Raises "Subscript out of range" (9) outside the grid.
    void setText(int row, int col, const QString& text);
    // Empties every cell; the number of rows and columns stays.
    void clearTexts();

    Qt::Alignment colAlignment(int col) const;
    void setColAlignment(int col, Qt::Alignment alignment);
    void setFixedBackground(const QBrush& brush) { fixedBackground_ = brush; }

    // While a batch is open the attached views hear of no change; its end resets them once.
    // Batches do not nest: a second begin is ignored, as is an end without a begin.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return batch_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool isFixed(int row, int col) const { return row == 0 || col == 0; }

    std::vector<std::vector<QString>> cells_;
    int cols_ = 0;
    std::vector<Qt::Alignment> alignments_;
    QBrush fixedBackground_;
    bool batch_ = false;
};

}  // namespace kiv
