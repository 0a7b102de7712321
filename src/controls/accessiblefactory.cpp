/*
 * Lets screen readers read the string grid as a table of cells and the status bar as a group of
 * static texts. Once installFactory() has run, Qt asks factory() for a widget's interface. That
 * interface makes a child interface when a cell or panel is first asked for, registers it with Qt
 * and keeps its id, so that later questions meet the same child. A child stores only a guarded
 * pointer to its control and its place there, and reads the rest at each call. After a grid reset,
 * modelChange() drops the cells of vanished rows; the destructors delete what remains.
 */
#include "controls/accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>
#include <unordered_map>
#include <vector>

#include "accessible.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"

namespace controls::accessible {

namespace {

// Child indexes, cache keys and bounds checks all count with this width; the grid is not asked for
// its own column count.
constexpr int kColumns = deffile::kColumnCount;

// --- The grid --------------------------------------------------------------------------------
// Its children are its cells row by row, the title row's (the column headers) first, so that
// child index = grid row x columns + column. The table's own rows are the rows under the
// titles. A cell is a place in the grid, not a text: it reads the grid whenever it is asked,
// and stays valid while its row exists.

class GridAccessible;

// One place in the grid, title cells included. The object belongs to Qt's registry once gridCell()
// has registered it, and can outlast its row or the grid, so the methods that read the grid check
// grid_ or isValid() first.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  GridCellAccessible(StringGrid* grid, int col, int row) : grid_(grid), col_(col), row_(row) {}

  int gridRow() const { return row_; }
  int gridCol() const { return col_; }
  const StringGrid* grid() const { return grid_; }
  // Only the title rows count as headers; a cell in a fixed column below them does not, though
  // isFixed() holds for it in state().
  bool isHeader() const { return grid_ && row_ < grid_->fixedRows(); }

  // --- QAccessibleInterface
  bool isValid() const override {
    // The row count is read at each call, so a cell turns invalid as soon as its row is gone, even
    // before modelChange() deletes it. The guarded pointer reads as null once the grid is
    // destroyed.
    return grid_ && row_ >= 0 && row_ < grid_->rowCount() && col_ >= 0 && col_ < kColumns;
  }
  // There is no QObject behind a cell; it is known by the id it was registered under.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // What the model shows of the cell: a long text cut, with an ellipsis.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    const models::TableModel& model = grid_->model();
    if (isHeader()) return model.headerData(col_, Qt::Horizontal).toString();
    // row_ goes in with the title rows still counted; rowIndex() is the method that takes them
    // off.
    return model.data(model.cellIndex(col_, row_)).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = grid_->cellRect(col_, row_);
    // A cell out of view gives an empty rectangle here, not a mapped point on the screen; state()
    // reports the same case as offscreen.
    if (r.isEmpty()) return {};
    // Cell rectangles are relative to the viewport, so the viewport does the mapping; the grid's
    // own origin can differ by its frame.
    return QRect(grid_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool fixed = grid_->isFixed(col_, row_);
    const bool editable = !fixed && grid_->editingEnabled();
    s.disabled = !grid_->isEnabled();
    // A column of width 0 makes its cells invisible, while a cell that is merely scrolled away is
    // offscreen and can still be read.
    s.invisible = grid_->colWidth(col_) == 0;
    s.offscreen = grid_->cellRect(col_, row_).isEmpty();
    s.readOnly = !editable;
    s.editable = editable;
    if (!fixed) {
      s.focusable = true;
      s.selectable = true;
      s.multiSelectable = grid_->rangeSelect();
      s.selected = isSelected();
      // While the in-place editor has the keyboard focus the grid itself has not, so no cell
      // claims it; focusChild() then names the editor.
      s.focused = grid_->hasFocus() && row_ == grid_->row() && col_ == grid_->col();
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // A title cell has no place among the table's own rows: with one title row its rowIndex()
    // would be 0 - 1 = -1. It is therefore offered as a header item only.
    if (type == QAccessible::TableCellInterface && !isHeader())
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // --- QAccessibleTableCellInterface
  bool isSelected() const override {
    return isValid() && grid_->selection().isSelected(grid_->model().cellIndex(col_, row_));
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return col_; }
  // With one title row, grid row 5 is table row 4. A cell whose grid is gone answers -1.
  int rowIndex() const override { return grid_ ? row_ - grid_->fixedRows() : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QPointer<StringGrid> grid_;
  int col_;
  int row_;
};

// The grid as a widget, as a table, and as the GridCells that the reports in accessible.cpp find
// by dynamic_cast. Two ways of counting rows meet here: children and cache keys include the title
// rows, the table methods do not, and fixedRows() is the difference between them.
class GridAccessible : public QAccessibleWidget,
                       public QAccessibleTableInterface,
                       public GridCells {
 public:
  explicit GridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  // Qt does not delete child interfaces along with their parent's, so the registered cells are
  // released here by id.
  ~GridAccessible() override {
    for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
  }
  // A copy would delete the same ids a second time.
  GridAccessible(const GridAccessible&) = delete;
  GridAccessible& operator=(const GridAccessible&) = delete;

  // The cast holds because factory() builds this class only for a StringGrid.
  StringGrid* grid() const { return static_cast<StringGrid*>(widget()); }

  // The interface of a cell by its place in the grid (title row included), made on first use
  // and kept: a screen reader knows a cell by its id.
  QAccessibleInterface* gridCell(int col, int row) const {
    if (row < 0 || row >= grid()->rowCount() || col < 0 || col >= kColumns) return nullptr;
    // The key equals the cell's child index. With 3 columns, column 1 of row 2 has key 2 x 3 + 1 =
    // 7. The product is taken in 64 bits, so a large row can't overflow it.
    const long long key = static_cast<long long>(row) * kColumns + col;
    // An id may outlive its interface. The lookup then gives null, and a new cell is made whose id
    // replaces the old one under the same key.
    if (const auto it = cells_.find(key); it != cells_.end())
      if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second)) return cell;
    auto* cell = new GridCellAccessible(grid(), col, row);
    cells_[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }

  // --- GridCells
  QAccessibleInterface* currentCell() const override {
    if (grid()->isFixed(grid()->col(), grid()->row())) return nullptr;
    return gridCell(grid()->col(), grid()->row());
  }
  QAccessibleInterface* knownCell(int col, int row) const override {
    // Looks up without making anything: a cell that was never asked for has no id a screen reader
    // could know, so its change needs no event.
    const auto it = cells_.find(static_cast<long long>(row) * kColumns + col);
    return it == cells_.end() ? nullptr : QAccessible::accessibleInterface(it->second);
  }

  // --- QAccessibleInterface
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  int childCount() const override { return grid()->rowCount() * kColumns; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    // The reverse of the key: with 3 columns, index 7 gives column 7 % 3 = 1 and row 7 / 3 = 2. An
    // index past the end gives a row that gridCell() refuses with null.
    return gridCell(index % kColumns, index / kColumns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
    // Null, an interface of another kind such as the in-place editor's, a cell of another grid and
    // a cell whose row is gone all count as no child.
    if (!cell || cell->grid() != grid() || !cell->isValid()) return -1;
    return cell->gridRow() * kColumns + cell->gridCol();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The grid's cellAt() answers with the column in x and the row in y; a negative x means that
    // no cell was hit.
    const QPoint hit = grid()->cellAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
    return hit.x() < 0 ? nullptr : gridCell(hit.x(), hit.y());
  }
  QAccessibleInterface* focusChild() const override {
    // The editor is asked first, because the grid loses the keyboard focus to it during an edit
    // and would otherwise report no focused child.
    if (QLineEdit* editor = grid()->inplaceEditor(); editor && editor->hasFocus())
      return QAccessible::queryAccessibleInterface(editor);
    if (!grid()->hasFocus() || grid()->isFixed(grid()->col(), grid()->row())) return nullptr;
    return gridCell(grid()->col(), grid()->row());
  }

  // --- QAccessibleTableInterface: rows and columns below the titles
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // A negative row has to be refused before the shift: with one title row, -1 would become grid
    // row 0 and hand out a title as a table cell.
    return row < 0 ? nullptr : gridCell(column, row + grid()->fixedRows());
  }
  // Counting builds the whole list, which also makes an interface for each selected cell that had
  // none.
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    const models::TableModel& model = grid()->model();
    // tableRow() turns a model index into the row that gridCell() takes, title rows included.
    for (const QModelIndex& at : grid()->selection().selectedIndexes())
      cells << gridCell(at.column(), model.tableRow(at));
    return cells;
  }
  QString columnDescription(int column) const override {
    return grid()->model().headerData(column, Qt::Horizontal).toString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return kColumns; }
  int rowCount() const override { return grid()->rowCount() - grid()->fixedRows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (!grid()->rowSelect()) return rows;  // the fixed columns are never selected
    // Both ends are included: grid rows 3 to 5 under one title row are reported as 2, 3 and 4.
    for (int r = grid()->selectionTop(); r <= grid()->selectionBottom(); ++r)
      rows << r - grid()->fixedRows();
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    const int r = row + grid()->fixedRows();
    return grid()->rowSelect() && r >= grid()->selectionTop() && r <= grid()->selectionBottom();
  }
  // The selection is the user's: a screen reader reads it but doesn't set it.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // Other changes leave the cells in their places, and a cell reads its text anew when asked, so
    // only a reset can make cached entries stale.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::ModelReset) return;
    // Cells of rows that are gone are let go; the others still name their places.
    const long long end = static_cast<long long>(grid()->rowCount()) * kColumns;
    // Keys grow row by row, so one comparison finds the vanished rows. With 3 columns and 10 rows
    // left, end is 30: key 29, the last cell of row 9, stays, and key 30, the first of row 10,
    // goes.
    std::erase_if(cells_, [end](const auto& entry) {
      if (entry.first < end) return false;
      QAccessible::deleteAccessibleInterface(entry.second);
      return true;
    });
  }

 private:
  // Mutable because Qt's queries are const and fill this cache as they go.
  mutable std::unordered_map<long long, QAccessible::Id> cells_;
};

// The header comes from grid row 0 through the table's own cache, so it is the same object that
// the table lists as a child. It is defined down here because it needs GridAccessible complete.
QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
  if (!grid_ || grid_->fixedRows() == 0) return {};
  const auto* table = dynamic_cast<GridAccessible*>(parent());
  if (!table) return {};
  return {table->gridCell(col_, 0)};
}

// --- The status bar --------------------------------------------------------------------------
// Its children are its panels, each a static text.

class StatusPanelAccessible : public QAccessibleInterface {
 public:
  StatusPanelAccessible(StatusBar* bar, int index) : bar_(bar), index_(index) {}
  const StatusBar* bar() const { return bar_; }
  int index() const { return index_; }

  // The panel count is read at each call, so a panel turns invalid when the bar has fewer panels
  // than before.
  bool isValid() const override { return bar_ && index_ >= 0 && index_ < bar_->panelCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? bar_->panelDisplayText(index_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = bar_->panelRect(index_);
    return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invalid = !isValid();
    s.readOnly = true;
    // A panel squeezed to no width stays a valid child but is reported as invisible.
    s.invisible = isValid() && bar_->panelRect(index_).width() <= 0;
    return s;
  }

 private:
  QPointer<StatusBar> bar_;
  int index_;
};

// Keeps the ids in a vector by panel index, where the grid needs a map for its many possible
// cells. The reports in accessible.cpp reach it through StatusPanels.
class StatusBarAccessible : public QAccessibleWidget, public StatusPanels {
 public:
  explicit StatusBarAccessible(StatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
  ~StatusBarAccessible() override {
    for (QAccessible::Id id : panels_) QAccessible::deleteAccessibleInterface(id);
  }
  StatusBarAccessible(const StatusBarAccessible&) = delete;
  StatusBarAccessible& operator=(const StatusBarAccessible&) = delete;

  StatusBar* bar() const { return static_cast<StatusBar*>(widget()); }

  int childCount() const override { return bar()->panelCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= bar()->panelCount()) return nullptr;
    const auto at = static_cast<std::size_t>(index);
    // New slots hold 0, an id under which Qt has no interface, so the lookup below fails and the
    // panel is made. Asking for panel 2 first gives three slots, of which 0 and 1 stay 0 until
    // they are asked for.
    if (panels_.size() <= at) panels_.resize(at + 1, 0);
    if (QAccessibleInterface* panel = QAccessible::accessibleInterface(panels_[at])) return panel;
    auto* panel = new StatusPanelAccessible(bar(), index);
    panels_[at] = QAccessible::registerAccessibleInterface(panel);
    return panel;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* panel = dynamic_cast<const StatusPanelAccessible*>(child);
    return panel && panel->bar() == bar() && panel->isValid() ? panel->index() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint p = bar()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < bar()->panelCount(); ++i)
      if (bar()->panelRect(i).contains(p)) return child(i);
    return nullptr;
  }

  // --- StatusPanels
  QAccessibleInterface* panel(int index) const override { return child(index); }

 private:
  mutable std::vector<QAccessible::Id> panels_;
};

// Qt calls this with the widget's own class name first and then with those of its base classes,
// until an interface is returned. A class derived from StringGrid or StatusBar is thus served as
// well, and null passes the question on.
QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String(StringGrid::staticMetaObject.className()))
    return new GridAccessible(static_cast<StringGrid*>(object));
  if (className == QLatin1String(StatusBar::staticMetaObject.className()))
    return new StatusBarAccessible(static_cast<StatusBar*>(object));
  // A window made straight from QWidget (the main and the search window) is a window to a
  // screen reader, as a dialog is, not an anonymous area.
  if (widget->isWindow() && className == QLatin1String(object->metaObject()->className()) &&
      object->metaObject()->superClass() == &QWidget::staticMetaObject)
    return new QAccessibleWidget(widget, QAccessible::Window);
  return nullptr;
}

}  // namespace

// The initialiser of the static runs at the first call only, so calling this again changes
// nothing.
void installFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    return true;
  }();
  (void)installed;
}

}  // namespace controls::accessible
