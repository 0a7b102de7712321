// The string grid: a table of byte-string cells with fixed title row and fixed columns,
// a current cell, row selection, in-place editing of the non-fixed columns and column sizing.
// It paints only the visible rows, so it stays fast with 65,536 rows.
#pragma once

#include <QAbstractScrollArea>
#include <functional>

#include "deffile/stringtable.h"

class QLineEdit;
class QMenu;

namespace platform {

class StringGrid : public QAbstractScrollArea, public deffile::StringTable {
  Q_OBJECT

 public:
  explicit StringGrid(QWidget* parent = nullptr);
  ~StringGrid() override;

  // --- The table ------------------------------------------------------------------------
  const deffile::TableData& data() const override { return data_; }
  void setCell(int col, int row, std::string_view value) override;
  // A row count of 1 removes the fixed title row for good (row 0 becomes an ordinary row).
  void setRowCount(int count) override;
  void adopt(deffile::TableData&& fresh) override;

  // Current row: setting another row selects it (and collapses the selection to it), scrolls
  // it into view and raises onClick; setting the current row does nothing; a row outside
  // the table, or a fixed row, raises "Grid index out of range".
  int row() const override { return row_; }
  void setRow(int row) override;
  int col() const { return col_; }
  void setCol(int col);
  int selectionTop() const override;
  int selectionBottom() const override;
  // Selects rows top..bottom (range selection), the current row becoming `bottom`.
  void setSelection(int top, int bottom);

  int colWidth(int col) const override;
  void setColWidth(int col, int width) override;

  // --- Settings -------------------------------------------------------------------------
  void setFixedCols(int count);
  int fixedCols() const { return fixedCols_; }
  int fixedRows() const { return fixedRows_; }
  void setDefaultRowHeight(int height);
  int defaultRowHeight() const { return rowHeight_; }
  void setEditingEnabled(bool on);  // in-place editing of non-fixed cells
  bool editingEnabled() const { return editing_; }
  void setRowSelect(bool on);  // the whole row is selected
  bool rowSelect() const { return rowSelect_; }
  void setRangeSelect(bool on);  // shift-click, shift-arrows and dragging extend the selection
  bool rangeSelect() const { return rangeSelect_; }
  void setColSizing(bool on);  // a non-fixed column's right border in the title row can be dragged
  bool colSizing() const { return colSizing_; }
  void setPopupMenu(QMenu* menu);  // shown on a right click

  // --- State for the program and tests ---------------------------------------------------
  bool isEditing() const;
  QLineEdit* inplaceEditor() const;  // the in-place editor while it is open, else nullptr
  // Rectangle of a cell in viewport coordinates (empty when the cell is not visible).
  QRect cellRect(int col, int row) const;
  int topRow() const { return topRow_; }  // first scrolling row shown under the fixed rows
  int visibleRowCount() const;            // scrolling rows that fit fully in the viewport

  // --- Events (the program sets them, like a form's event properties) --------------------
  // The user pressed the mouse on a selectable cell, moved the current cell with the
  // keyboard, or the program set the current row to another row.
  std::function<void()> onClick;
  // An in-place edit is about to begin.
  std::function<void()> onGetEditText;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Impl;
  friend class Impl;
  deffile::TableData data_;
  int row_ = 1;
  int col_ = 0;
  int anchorRow_ = 1;  // the other end of a range selection
  int topRow_ = 1;
  int leftCol_ = 0;  // first scrolling column shown right of the fixed columns
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int rowHeight_ = 24;
  bool editing_ = false;
  bool rowSelect_ = false;
  bool rangeSelect_ = false;
  bool colSizing_ = false;
  int widths_[deffile::kColumnCount] = {64, 64, 64, 64};
  Impl* impl_;
};

}  // namespace platform
