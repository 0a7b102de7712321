#include "accessible.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

namespace controls::accessible {

namespace {

void send(QAccessibleInterface* iface, QAccessible::Event type) {
  if (!iface) return;
  QAccessibleEvent event(iface, type);
  QAccessible::updateAccessibility(&event);
}

// The side of the control's accessible interface that tells of its parts; none where Qt's
// accessibility made another interface for it.
template <typename Parts>
const Parts* partsOf(QWidget* control) {
  return dynamic_cast<const Parts*>(QAccessible::queryAccessibleInterface(control));
}

}  // namespace

void gridCurrentCellMoved(QWidget* grid) {
  if (!QAccessible::isActive() || !grid->hasFocus()) return;
  if (const auto* cells = partsOf<GridCells>(grid)) send(cells->currentCell(), QAccessible::Focus);
}

void gridFocused(QWidget* grid) {
  if (!QAccessible::isActive()) return;
  // The grid itself is announced as focused once its focus has been given; its current cell
  // follows.
  QTimer::singleShot(0, grid, [grid] { gridCurrentCellMoved(grid); });
}

void gridCellChanged(QWidget* grid, int col, int row, int fixedRows) {
  if (!QAccessible::isActive()) return;
  const auto* cells = partsOf<GridCells>(grid);
  if (!cells) return;
  QAccessibleTableModelChangeEvent change(grid, QAccessibleTableModelChangeEvent::DataChanged);
  change.setFirstRow(row - fixedRows);
  change.setLastRow(row - fixedRows);
  change.setFirstColumn(col);
  change.setLastColumn(col);
  QAccessible::updateAccessibility(&change);
  send(cells->knownCell(col, row), QAccessible::NameChanged);
}

void gridReset(QWidget* grid) {
  if (!QAccessible::isActive()) return;
  QAccessibleTableModelChangeEvent change(grid, QAccessibleTableModelChangeEvent::ModelReset);
  QAccessible::updateAccessibility(&change);
}

void statusPanelChanged(QWidget* bar, int index) {
  if (!QAccessible::isActive()) return;
  if (const auto* panels = partsOf<StatusPanels>(bar))
    send(panels->panel(index), QAccessible::NameChanged);
}

}  // namespace controls::accessible
