/*
 * Keeps the current row and selection in table row numbers on top of Qt's model indexes, which
 * start below the titles. Before the model resets or changes its rows, remember() saves the
 * position; afterwards restore() puts it back, fitted to the new row count.
 */
#include "models/tableselection.h"

#include <algorithm>

#include "deffile/errors.h"
#include "models/tablemodel.h"

namespace models {

TableSelection::TableSelection(TableModel* model, int col, QObject* parent)
    : QItemSelectionModel(model, parent), tableModel_(model), col_(col) {
  // Connected after QItemSelectionModel's own, so that these run after it has done its part.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TableSelection::remember);
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TableSelection::remember);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TableSelection::remember);
  connect(model, &QAbstractItemModel::modelReset, this, &TableSelection::restore);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TableSelection::restore);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TableSelection::restore);
  const int first = tableModel_->titleRows();
  // No table has -1 rows, so restore() takes its collapsing branch and selects just the first row.
  rowsBefore_ = -1;
  rowBefore_ = topBefore_ = bottomBefore_ = first;
  restore();
}

int TableSelection::currentRow() const {
  const QModelIndex at = currentIndex();
  return at.isValid() ? tableModel_->tableRow(at) : tableModel_->titleRows();
}

void TableSelection::setCurrentRow(int row) {
  if (row < tableModel_->titleRows() || row >= tableModel_->tableData().rowCount())
    throw deffile::EGridError();
  setCurrentIndex(tableModel_->cellIndex(currentCol(), row), NoUpdate);
}

int TableSelection::selectionTop() const {
  // Ranges come in no particular order and count model rows. With one title row, ranges 4..5 and
  // 1..2 give top 2 here and bottom 6 in selectionBottom().
  int top = -1;
  for (const QItemSelectionRange& range : selection())
    if (range.isValid() && (top < 0 || range.top() < top)) top = range.top();
  return top < 0 ? currentRow() : top + tableModel_->titleRows();
}

int TableSelection::selectionBottom() const {
  int bottom = -1;
  for (const QItemSelectionRange& range : selection())
    if (range.isValid()) bottom = std::max(bottom, range.bottom());
  return bottom < 0 ? currentRow() : bottom + tableModel_->titleRows();
}

void TableSelection::selectRows(int top, int bottom) {
  const int first = tableModel_->titleRows();
  const int last = tableModel_->tableData().rowCount() - 1;
  // Both ends are checked before anything changes, so a refused call leaves the selection as it
  // was.
  for (int r : {top, bottom})
    if (r < first || r > last) throw deffile::EGridError();
  const QItemSelection rows(
      tableModel_->cellIndex(0, std::min(top, bottom)),
      tableModel_->cellIndex(deffile::kColumnCount - 1, std::max(top, bottom)));
  setCurrentIndex(tableModel_->cellIndex(currentCol(), bottom), NoUpdate);
  // Selected last, since a view following the current row may have collapsed the selection. For
  // top 5 and bottom 2, rows 2 to 5 are selected and 2 is current.
  select(rows, ClearAndSelect);
}

// Must run before the change: the row count, the titles and the current index are all read live.
void TableSelection::remember() {
  rowsBefore_ = tableModel_->tableData().rowCount();
  rowBefore_ = currentRow();
  topBefore_ = selectionTop();
  bottomBefore_ = selectionBottom();
  col_ = currentCol();
}

void TableSelection::restore() {
  const int first = tableModel_->titleRows();
  const int last = tableModel_->tableData().rowCount() - 1;
  // The clamp needs first <= last, which the model ensures by keeping a row below its titles. Row
  // 9 in a table cut to 4 rows becomes row 3.
  const int row = std::clamp(rowBefore_, first, last);
  const QModelIndex current = tableModel_->cellIndex(col_, row);
  if (rowsBefore_ == tableModel_->tableData().rowCount() && topBefore_ >= first &&
      bottomBefore_ <= last) {
    setCurrentIndex(current, NoUpdate);
    // Only the outermost rows were saved, so the selection returns as one block.
    select(QItemSelection(tableModel_->cellIndex(wholeRows_ ? 0 : col_, topBefore_),
                          tableModel_->cellIndex(wholeRows_ ? deffile::kColumnCount - 1 : col_,
                                                 bottomBefore_)),
           ClearAndSelect);
  } else {
    setCurrentIndex(current, ClearAndSelect | (wholeRows_ ? Rows : NoUpdate));
  }
}

}  // namespace models
