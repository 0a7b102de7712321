// What screen readers see of the controls that paint their own contents: the string grid as a
// table of cells with column headers, and the status bar as its panels. Qt's accessibility
// (AT-SPI on Linux) asks for them through a factory installed by the controls themselves; the
// controls report their changes here. Every report costs nothing while no screen reader (or
// other assistive tool) is listening.
#pragma once

namespace controls {

class StatusBar;
class StringGrid;

namespace accessible {

// Lets Qt's accessibility build the interfaces of our controls (installed once).
void installFactory();

// The grid's current cell moved: a screen reader follows it while the grid has the focus.
void gridCurrentCellMoved(StringGrid* grid);
// The grid took the focus: its current cell is announced after the grid itself.
void gridFocused(StringGrid* grid);
// A cell's text changed.
void gridCellChanged(StringGrid* grid, int col, int row);
// Every cell, and the row count, may have changed (a load, a new row count).
void gridReset(StringGrid* grid);
// A status panel's text changed.
void statusPanelChanged(StatusBar* bar, int index);

}  // namespace accessible
}  // namespace controls
