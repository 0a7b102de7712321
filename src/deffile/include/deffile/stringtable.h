// The string table as the rest of the program sees it: a grid of byte-string cells. The
// windows' table model (through its table()) and the plain in-memory table both implement it;
// what belongs to a view of the table (its current row, selection and column widths) lives with
// the views.
#pragma once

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
  // Replaces every cell and the row count at once, as a finished load does.
  virtual void adopt(TableData&& fresh) = 0;
};

// A table with no window: used by the command-line tool, tests and benchmarks.
class MemoryTable : public StringTable {
 public:
  explicit MemoryTable(int rows = 2) { data_.setRowCount(rows); }

  const TableData& data() const override { return data_; }
  void setCell(int col, int row, std::string_view value) override {
    data_.setCell(col, row, value);
  }
  void setRowCount(int count) override { data_.setRowCount(count); }
  void adopt(TableData&& fresh) override { data_.swap(fresh); }

 private:
  TableData data_;
};

}  // namespace deffile
