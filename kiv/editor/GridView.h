#pragma once
// A read-only grid of texts with a fixed header row (row 0) and a fixed first column: data rows
// are numbered from 1. It keeps a current row and column, the end row of the selection, column
// widths in twips and alignments, and a redraw switch; a mouse click on a cell makes it current
// and raises `Click`. The user widens or narrows a column by dragging its right border in the
// header row (a double click there fits the column to its texts); such a width is the user's
// and stays.
#include <QTableView>
#include <vector>

#include "kiv/KIVExport.h"

namespace kiv {

class GridModel;

class KIV_EXPORT GridView : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(bool redraw READ redraw WRITE setRedraw NOTIFY redrawChanged)
  public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;
    GridView(const GridView&) = delete;
    GridView& operator=(const GridView&) = delete;

    int rows() const;
    // Fewer rows drop the last ones; the current row stays within the grid.
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);

    // Setting the current row or column also collapses the selection onto it. Both raise
    // "Subscript out of range" outside the grid.
    int row() const { return row_; }
    void setRow(int row);
    int col() const { return col_; }
    void setCol(int col);
    // The end row of the selection (the row a user clicked last).
    int rowSel() const { return rowSel_; }

    // Empty outside the grid.
    QString textMatrix(int row, int col) const;
    // Raises "Subscript out of range" outside the grid.
    void setTextMatrix(int row, int col, const QString& text);
    // Empties every cell, the headers included; the row count stays.
    void clear();

    int colWidth(int col) const;  // twips
    void setColWidth(int col, int twips);
    // Whether the user has set the column's width.
    bool userSized(int col) const;
    void setColAlignment(int col, Qt::Alignment alignment);

    // While off, changes are gathered and the view shows them only when it is switched on
    // again (then the current row is shown as selected).
    bool redraw() const { return redraw_; }
    void setRedraw(bool on);

    GridModel& gridModel() const { return *model_; }

    static int twipsToPixels(int twips) { return (twips * 2 + 15) / 30; }

  signals:
    void Click();
    void rowsChanged(int rows);
    void rowChanged(int row);
    void redrawChanged(bool on);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // The column whose right border is under `pos` in the header row, or -1.
    int borderAt(const QPoint& pos) const;
    // The user set column `col` to `pixels` wide.
    void userWidth(int col, int pixels);
    void showCurrent();
    void takeCurrentFromView(const QModelIndex& current);
    void applyWidths();

    GridModel* model_ = nullptr;
    int row_ = 0;
    int col_ = 0;
    int rowSel_ = 0;
    bool redraw_ = true;
    bool showing_ = false;     // the view's current index is being set from row_ and col_
    std::vector<int> widths_;  // twips; -1 where the default applies
    std::vector<bool> userSized_;
    int resizing_ = -1;  // the column whose border is being dragged
};

}  // namespace kiv
