// The current row and the selected rows of a table model, in the table's own row numbers (the
// title row being row 0), as the windows read and set them. Across a change of the row count
// the current row stays where it was unless the table got shorter (then it is the last row),
// and the selection collapses to it; a reset that keeps the row count (a load of as many
// entries) keeps the selection too.
#pragma once

#include <QItemSelectionModel>

namespace models {

class TableModel;

class TableSelection : public QItemSelectionModel {
  Q_OBJECT

 public:
  // Starts at the first row under the titles, in column `col`, selected.
  explicit TableSelection(TableModel* model, int col = 0, QObject* parent = nullptr);

  const TableModel& tableModel() const { return *tableModel_; }

  // Whether a selection takes whole rows (else the cells from the anchor to the current one).
  void setWholeRows(bool on) { wholeRows_ = on; }
  bool wholeRows() const { return wholeRows_; }

  // The current row as the table counts it (currentIndex().row() is the model's row, one less
  // while there is a title row).
  int currentRow() const;
  // Makes `row` the current row, in the current column: a view of the selection moves there
  // (and collapses its selection to it). Raises "Grid index out of range" for a row outside the
  // model.
  void setCurrentRow(int row);
  int currentCol() const { return currentIndex().isValid() ? currentIndex().column() : col_; }
  // The first and last selected row; the current row where nothing is selected.
  int selectionTop() const;
  int selectionBottom() const;
  // Selects rows top..bottom (whole rows), the current row becoming `bottom`. Raises "Grid
  // index out of range" for a row outside the model.
  void selectRows(int top, int bottom);

 private:
  void remember();
  void restore();

  TableModel* tableModel_;
  bool wholeRows_ = true;
  int col_;
  // What remember() kept before the model changed its rows.
  int rowsBefore_ = 0;
  int rowBefore_ = 0;
  int topBefore_ = 0;
  int bottomBefore_ = 0;
};

}  // namespace models
