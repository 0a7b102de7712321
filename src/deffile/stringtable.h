// The string table as the rest of the program sees it: a grid of byte-string cells with a
// current row. The window's grid and the plain in-memory table both implement it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "errors.h"
#include "tabledata.h"

namespace deffile {

class StringTable {
 public:
  virtual ~StringTable() = default;

  virtual const TableData& data() const = 0;
  std::string cell(int col, int row) const { return data().cell(col, row); }
  std::string_view text(int row) const { return data().text(row); }
  int rowCount() const { return data().rowCount(); }

  // Raises "Grid index out of range" for a cell outside the table.
  virtual void setCell(int col, int row, std::string_view value) = 0;
  virtual void setRowCount(int count) = 0;
  // Replaces every cell and the row count at once, as a finished load does; the current row
  // and the selection follow the new row count as setRowCount would move them.
  virtual void adopt(TableData&& fresh) = 0;

  // The current row. Setting another row selects it and raises the click event; setting the
  // current row does nothing; a row outside the table raises "Grid index out of range".
  virtual int row() const = 0;
  virtual void setRow(int row) = 0;
  virtual int selectionTop() const = 0;
  virtual int selectionBottom() const = 0;

  virtual int colWidth(int col) const = 0;
  virtual void setColWidth(int col, int width) = 0;
};

// A table with no window: used by the command-line tool, tests and benchmarks.
class MemoryTable : public StringTable {
 public:
  explicit MemoryTable(int rows = 2) { data_.setRowCount(rows); }

  const TableData& data() const override { return data_; }
  void setCell(int col, int row, std::string_view value) override {
    data_.setCell(col, row, value);
  }
  void setRowCount(int count) override {
    data_.setRowCount(count);
    clampRow();
  }
  void adopt(TableData&& fresh) override {
    data_.swap(fresh);
    clampRow();
  }
  int row() const override { return row_; }
  void setRow(int row) override {
    if (row < 0 || row >= rowCount()) throw EGridError();
    if (row == row_) return;
    row_ = row;
    if (onClick) onClick();
  }
  int selectionTop() const override { return row_; }
  int selectionBottom() const override { return row_; }
  int colWidth(int col) const override { return widths_[col]; }
  void setColWidth(int col, int width) override { widths_[col] = width; }

  std::function<void()> onClick;

 private:
  void clampRow() {
    if (row_ >= rowCount()) row_ = rowCount() > 0 ? rowCount() - 1 : 0;
  }
  TableData data_;
  int row_ = 1;
  int widths_[kColumnCount] = {64, 64, 64, 64};
};

}  // namespace deffile
