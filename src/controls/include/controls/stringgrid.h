// The string grid: a view of a table model (models::TableModel) with its title row and fixed
// columns, a current cell, row selection, in-place editing of the non-fixed columns and column
// sizing. It paints only the visible rows, so it stays fast with 65,536 rows. Its current cell
// and selection are published in a models::TableSelection, which the windows read and set.
#pragma once

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "deffile/normalize.h"
#include "deffile/tabledata.h"
#include "models/tablemodel.h"

class QLineEdit;
class QPainter;

namespace deffile {
class CodePage;
}

namespace models {
class TableSelection;
}

namespace controls {

class StringGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A view of `model` (which outlives it), whose texts are in the model's code page.
  explicit StringGrid(models::TableModel& model, QWidget* parent = nullptr);
  // A view of a model of its own, with texts in `codePage` (which must outlive it).
  explicit StringGrid(const deffile::CodePage& codePage, QWidget* parent = nullptr);
  ~StringGrid() override;

  models::TableModel& model() const { return model_; }
  // The current cell and the selection, as the grid shows them.
  models::TableSelection& selection() const { return *selection_; }

  // --- The model's table, for short ---------------------------------------------------------
  const deffile::TableData& data() const { return model_.tableData(); }
  std::string cell(int col, int row) const { return data().cell(col, row); }
  std::string_view text(int row) const { return data().text(row); }
  int rowCount() const { return data().rowCount(); }
  void setCell(int col, int row, std::string_view value);
  // A row count of 1 removes the fixed title row for good (row 0 becomes an ordinary row). The
  // current row stays unless the table got shorter; a changed count collapses the selection.
  void setRowCount(int count);
  // The current row and the selection follow the new row count as setRowCount would move them.
  void adopt(deffile::TableData&& fresh);
  // A cell as it shows (see models::TableModel::displayText()).
  QString displayText(int col, int row,
                      std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const {
    return model_.displayText(col, row, maxBytes);
  }

  // Current row: setting another row selects it (and collapses the selection to it), scrolls
  // it into view and raises onClick; setting the current row does nothing; a row outside
  // the table, or a fixed row, raises "Grid index out of range".
  int row() const { return row_; }
  void setRow(int row);
  int col() const { return col_; }
  // The same for the current column.
  void setCol(int col);
  int selectionTop() const;
  int selectionBottom() const;
  // Selects rows top..bottom (range selection), the current row becoming `bottom`. Raises no
  // event; a row outside the table or a fixed row raises "Grid index out of range".
  void setSelection(int top, int bottom);

  int colWidth(int col) const;
  void setColWidth(int col, int width);  // 0 hides the column

  // --- Settings -------------------------------------------------------------------------
  void setFixedCols(int count);
  int fixedCols() const { return fixedCols_; }
  int fixedRows() const { return model_.titleRows(); }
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
  void setPopupMenu(QMenu* menu);  // shown on a right click, or with the Menu key or Shift+F10
  QMenu* popupMenu() const { return menu_; }
  // The hint, shown as the tooltip; it names the grid for screen readers too.
  void setHint(const std::string& bytes);

  // --- In-place editing from code ----------------------------------------------------------
  // Opens the editor on the current cell as F2 does: raises onGetEditText (unguarded, so the
  // caller sees its errors), then shows the editor with the cell's text, all of it selected.
  // Does nothing when editing is off or the editor is open already.
  void showEditor();
  // Closes the editor; its text is in the cell already. Does nothing when it is closed.
  void hideEditor();

  // --- State for the program and tests ---------------------------------------------------
  bool isEditing() const { return editorOpen_; }
  QLineEdit* inplaceEditor() const;  // the in-place editor while it is open, else nullptr
  // Rectangle of a cell in viewport coordinates, cut to the part that shows (empty when the
  // cell is not visible).
  QRect cellRect(int col, int row) const;
  // The cell under a viewport point as (col, row), or (-1, -1) when there is none.
  QPoint cellAt(const QPoint& pos) const;
  int topRow() const { return topRow_; }  // first scrolling row shown under the fixed rows
  int visibleRowCount() const;            // scrolling rows that fit fully in the viewport
  bool isFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows(); }
  bool isSelected(int col, int row) const;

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
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Geometry. A column takes its width plus one line, a hidden (width 0) column nothing;
  // a row takes the row height plus one line.
  int colExtent(int col) const;
  int rowExtent() const { return rowHeight_ + 1; }
  int fixedWidth() const;
  int fixedHeight() const { return fixedRows() * rowExtent(); }
  int scrollingWidth() const;    // all non-fixed columns
  int colOffset(int col) const;  // a non-fixed column's start inside the scrolling columns
  int colLeft(int col) const;    // in viewport coordinates
  int rowTop(int row) const;     // in viewport coordinates; only for shown rows
  int lastRow() const { return rowCount() - 1; }
  int sizingBorderAt(const QPoint& pos) const;  // the column whose border is under pos, or -1
  void drawCell(QPainter& p, const QRect& r, int col, int row);
  void cellChanged(int col, int row);  // the editor, the paint and screen readers follow
  void connectModel();
  // The current cell and selection into selection_, and from it where another set it.
  void publishSelection();
  void followSelection(const QModelIndex& current);
  void popupMenuAtCurrentCell();

  // State changes.
  void moveTo(int col, int row, bool extend);  // current cell, selection, scrolls into view
  void scrollIntoView(int col, int row);
  bool navigate(QKeyEvent* event);  // a movement key: moves, raises onClick; false otherwise
  void rowCountChanged(int oldCount);
  void relayout();  // scroll bars, scroll position and editor after a geometry change
  void syncFromScrollBars();

  // The in-place editor.
  void openEditor(bool fromEvent, const QString* typed = nullptr);
  void closeEditor();
  void placeEditor();
  void editorTextChanged(const QString& text);

  models::TableModel& model_;
  models::TableSelection* selection_ = nullptr;
  const deffile::CodePage& codePage_;
  deffile::Composer composer_;  // what is typed in place goes in composed where it must
  int rowsBefore_ = 0;          // the row count before the model changes it
  bool rowsChanging_ = false;   // the model is changing its rows
  bool publishing_ = false;     // the grid is setting selection_
  int row_ = 1;
  int col_ = 1;
  int anchorRow_ = 1;  // the other end of a range selection
  int anchorCol_ = 1;
  int topRow_ = 1;
  int hOffset_ = 0;  // pixels of the scrolling columns scrolled out to the left
  int fixedCols_ = 1;
  int rowHeight_ = 24;
  bool editing_ = false;
  bool rowSelect_ = false;
  bool rangeSelect_ = false;
  bool colSizing_ = false;
  int widths_[deffile::kColumnCount] = {64, 64, 64, 64};
  QPointer<QMenu> menu_;

  QLineEdit* editor_ = nullptr;  // created on first use, hidden while closed
  bool editorOpen_ = false;
  bool settingEditorText_ = false;  // the editor's text is being set from the cell
  int editorCol_ = -1;
  int editorRow_ = -1;

  bool selecting_ = false;  // the left button is down after a press on a cell
  int sizingCol_ = -1;      // the column whose border is being dragged
  int sizingStartX_ = 0;
  int sizingStartWidth_ = 0;
};

}  // namespace controls
