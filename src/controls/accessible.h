// What screen readers are told of the controls that paint their own contents (the string grid
// and the status bar): the controls report their changes here, and the interfaces Qt's
// accessibility made for them (accessiblefactory.h) tell through the two small interfaces below
// which cells or panels the reports concern, so that neither side includes the other. Every
// report costs nothing while no screen reader (or other assistive tool) is listening.
#pragma once

class QAccessibleInterface;
class QWidget;

namespace controls::accessible {

// What the accessible interface of a grid tells of its cells.
class GridCells {
 public:
  // The current cell (its interface made if need be); none when it is a fixed one.
  virtual QAccessibleInterface* currentCell() const = 0;
  // The cell at (col, row), title row included, if its interface was made; else none.
  virtual QAccessibleInterface* knownCell(int col, int row) const = 0;

 protected:
  ~GridCells() = default;
};

// What the accessible interface of a status bar tells of its panels.
class StatusPanels {
 public:
  virtual QAccessibleInterface* panel(int index) const = 0;

 protected:
  ~StatusPanels() = default;
};

// The grid's current cell moved: a screen reader follows it while the grid has the focus.
void gridCurrentCellMoved(QWidget* grid);
// The grid took the focus: its current cell is announced after the grid itself.
void gridFocused(QWidget* grid);
// The text of the cell at (col, row) changed; the grid's first `fixedRows` rows are its titles.
void gridCellChanged(QWidget* grid, int col, int row, int fixedRows);
// Every cell, and the row count, may have changed (a load, a new row count).
void gridReset(QWidget* grid);
// A status panel's text changed.
void statusPanelChanged(QWidget* bar, int index);

}  // namespace controls::accessible
