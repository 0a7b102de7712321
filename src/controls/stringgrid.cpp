/*
 * Shows and edits a table model as a scrolling grid with fixed leading rows and columns, doing its
 * own painting and hit testing. Cell contents stay in the model: edits go to its table, and its
 * signals come back through connectModel() to repaint cells and correct the current row. Clicks,
 * navigation keys, setRow() and setCol() end in moveTo(), which scrolls, publishes the selection
 * and informs accessibility. The scroll bars own the scroll position, and topRow_ and hOffset_ are
 * copies of it. One line edit, reused for each edit, lies over the cell being edited and is closed
 * before the current cell moves.
 */
#include "controls/stringgrid.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "accessible.h"
#include "codepage.h"
#include "controls/application.h"
#include "controls/inputmethod.h"
#include "deffile/codepage.h"
#include "models/tableselection.h"

namespace controls {

namespace {
constexpr int kSizingSlack = 3;   // pixels either side of a border that grab it
constexpr int kMinDragWidth = 4;  // a dragged column keeps at least this width
// Pixels per horizontal scroll bar step, and per Left or Right key when whole rows are selected.
constexpr int kHorizontalStep = 16;
}  // namespace

StringGrid::StringGrid(models::TableModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), codePage_(model.codePage()) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
  verticalScrollBar()->setSingleStep(1);
  // This must come before publishSelection(), which uses the selection model created in here.
  connectModel();
  row_ = anchorRow_ = topRow_ = fixedRows();
  relayout();
  publishSelection();
}

StringGrid::StringGrid(const deffile::CodePage& codePage, QWidget* parent)
    : StringGrid(*new models::TableModel(codePage), parent) {
  // model_ is a reference and deletes nothing, so the model made for this constructor becomes a
  // child of the grid and is deleted with it.
  model_.setParent(this);
}

StringGrid::~StringGrid() = default;

// --- The table --------------------------------------------------------------------------

// The grid hears of a change of the rows before its selection does, and after: so it knows the
// selection's own moves then for what they are, and has the last word on where it ends.
void StringGrid::connectModel() {
  using Model = QAbstractItemModel;
  connect(&model_, &Model::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            // Both corners of the changed range are inclusive.
            for (int r = model_.tableRow(from); r <= model_.tableRow(to); ++r)
              for (int c = from.column(); c <= to.column(); ++c) cellChanged(c, r);
          });
  connect(&model_, &Model::headerDataChanged, this, [this](Qt::Orientation, int first, int last) {
    // Header titles are shown as table row 0, but only while the grid has a fixed row; without
    // one, row 0 is an ordinary row.
    if (fixedRows() == 0) return;
    for (int c = first; c <= last; ++c) cellChanged(c, 0);
  });
  // These two bracket a change of the rows: the old count is kept for rowCountChanged(), and
  // rowsChanging_ makes followSelection() ignore current-cell moves in between.
  const auto before = [this] {
    rowsBefore_ = rowCount();
    rowsChanging_ = true;
  };
  const auto after = [this] {
    rowsChanging_ = false;
    rowCountChanged(rowsBefore_);
  };
  // A load replaces every cell: the edit in place ends before.
  connect(&model_, &Model::modelAboutToBeReset, this, [this, before] {
    before();
    closeEditor();
  });
  connect(&model_, &Model::rowsAboutToBeInserted, this, before);
  connect(&model_, &Model::rowsAboutToBeRemoved, this, before);
  // Qt runs slots in the order they were connected, so the selection model has to be created
  // between the connections to before and those to after. Created earlier, its own adjustments to
  // a row change could reach followSelection() with rowsChanging_ still false and be taken for a
  // user's move, with a call of onClick.
  selection_ = new models::TableSelection(&model_, 1, this);
  selection_->setWholeRows(false);
  connect(&model_, &Model::modelReset, this, after);
  connect(&model_, &Model::rowsInserted, this, after);
  connect(&model_, &Model::rowsRemoved, this, after);
  connect(selection_, &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { followSelection(current); });
}

void StringGrid::setCell(int col, int row, std::string_view value) {
  // Nothing is repainted here; the view follows when the model signals the change.
  model_.table().setCell(col, row, value);
}

void StringGrid::cellChanged(int col, int row) {
  if (editorOpen_ && col == editorCol_ && row == editorRow_) {
    const std::string value = data().cell(col, row);
    // The comparison is made on the bytes the editor's text would store. When the change came from
    // typing they already match and the editor is left alone, because setText() would throw the
    // cursor to the end and clear the undo history.
    if (fromTypedText(editor_->text(), codePage_, composer_) != value) {
      // The flag keeps editorTextChanged() from writing this text straight back into the cell.
      settingEditorText_ = true;
      editor_->setText(toQString(value, codePage_));
      settingEditorText_ = false;
    }
  }
  const QRect rect = cellRect(col, row);
  if (!rect.isEmpty()) viewport()->update(rect);
  accessible::gridCellChanged(this, col, row, fixedRows());
}

void StringGrid::setRowCount(int count) {
  model_.table().setRowCount(count);
}

void StringGrid::adopt(deffile::TableData&& fresh) {
  model_.table().adopt(std::move(fresh));
}

// Once the row count reaches the fixed rows, they are gone for good (the model says so); the
// current row stays where it was unless the table got shorter, and a changed count collapses
// the selection.
void StringGrid::rowCountChanged(int oldCount) {
  const int count = rowCount();
  // An open editor remembers its own row, which may no longer exist.
  if (editorOpen_ && editorRow_ > lastRow()) closeEditor();
  // If lastRow() is now 4, a current row of 9 becomes 4, while a current row of 2 stays.
  // std::clamp needs fixedRows() <= lastRow() here and for the anchor below.
  row_ = std::clamp(row_, fixedRows(), lastRow());
  if (count != oldCount) {
    anchorRow_ = row_;
    anchorCol_ = col_;
  }
  anchorRow_ = std::clamp(anchorRow_, fixedRows(), lastRow());
  // The scroll ranges depend on the row count and the fixed rows, so they are renewed before the
  // selection is published.
  relayout();
  publishSelection();
  accessible::gridReset(this);
}

// The selection as the windows see it: the current cell, and the cells from the anchor to it
// (whole rows where the grid selects rows), never a fixed column.
void StringGrid::publishSelection() {
  // Setting the current index emits currentChanged, which leads back to followSelection(); the
  // flag marks the move as the grid's own.
  publishing_ = true;
  // NoUpdate moves the current index without touching the selected cells, which the select() call
  // below replaces as a whole.
  selection_->setCurrentIndex(model_.cellIndex(col_, row_), QItemSelectionModel::NoUpdate);
  // The anchor may lie on either side of the current cell, so the corners are sorted: anchor row 7
  // with current row 4 publishes rows 4 to 7.
  const int left = rowSelect_ ? fixedCols_ : std::min(anchorCol_, col_);
  const int right = rowSelect_ ? deffile::kColumnCount - 1 : std::max(anchorCol_, col_);
  const QItemSelection cells(model_.cellIndex(left, std::min(anchorRow_, row_)),
                             model_.cellIndex(right, std::max(anchorRow_, row_)));
  selection_->select(cells, QItemSelectionModel::ClearAndSelect);
  publishing_ = false;
}

// Another (a window) set the current cell: as setRow() and setCol() would.
void StringGrid::followSelection(const QModelIndex& current) {
  if (publishing_ || rowsChanging_ || !current.isValid()) return;
  const int row = model_.tableRow(current);
  // A window may pick a cell in a fixed column, which can't be current here; the first scrolling
  // column of that row is taken instead.
  const int col = std::max(current.column(), fixedCols_);
  if (row == row_ && col == col_) return;
  closeEditor();
  moveTo(col, row, false);
  guarded(onClick);
}

// --- Current cell and selection ---------------------------------------------------------

void StringGrid::setRow(int row) {
  if (row == row_) return;
  // The check stands before any change, so a caller that catches the exception finds the grid and
  // an open editor as they were.
  if (row < fixedRows() || row > lastRow()) throw deffile::EGridError();
  closeEditor();
  moveTo(col_, row, false);
  if (onClick) onClick();
}

void StringGrid::setCol(int col) {
  if (col == col_) return;
  if (col < fixedCols_ || col >= deffile::kColumnCount) throw deffile::EGridError();
  closeEditor();
  moveTo(col, row_, false);
  if (onClick) onClick();
}

int StringGrid::selectionTop() const {
  // With neither range nor row selection the result is the current row alone.
  return rangeSelect_ || rowSelect_ ? std::min(anchorRow_, row_) : row_;
}

int StringGrid::selectionBottom() const {
  return rangeSelect_ || rowSelect_ ? std::max(anchorRow_, row_) : row_;
}

void StringGrid::setSelection(int top, int bottom) {
  // Both ends are checked before anything changes. They may come in either order: top becomes the
  // anchor and bottom the current row, so (7, 4) makes row 4 current. Unlike setRow(), this does
  // not call onClick.
  for (int r : {top, bottom})
    if (r < fixedRows() || r > lastRow()) throw deffile::EGridError();
  closeEditor();
  anchorRow_ = top;
  anchorCol_ = col_;
  row_ = bottom;
  scrollIntoView(col_, row_);
  viewport()->update();
  publishSelection();
  accessible::gridCurrentCellMoved(this);
}

// Computed from the anchor and the current cell, not asked of the selection model, so it is
// already right while publishSelection() is still pending.
bool StringGrid::isSelected(int col, int row) const {
  if (isFixed(col, row)) return false;
  if (row < std::min(anchorRow_, row_) || row > std::max(anchorRow_, row_)) return false;
  return rowSelect_ || (col >= std::min(anchorCol_, col_) && col <= std::max(anchorCol_, col_));
}

// Expects a cell that is in range and not fixed, and an editor already closed; the callers see to
// both. The anchor stays behind only when extend is set and range selection is on; otherwise it
// joins the current cell and the selection collapses.
void StringGrid::moveTo(int col, int row, bool extend) {
  col_ = col;
  row_ = row;
  if (!extend || !rangeSelect_) {
    anchorCol_ = col;
    anchorRow_ = row;
  }
  scrollIntoView(col, row);
  viewport()->update();
  publishSelection();
  accessible::gridCurrentCellMoved(this);
}

void StringGrid::scrollIntoView(int col, int row) {
  if (row >= fixedRows()) {
    const int page = std::max(1, visibleRowCount());
    // With topRow_ 5 and a page of 10, rows 5 to 14 are in view. Row 20 gives a top of 20 - 10 + 1
    // = 11, just enough to make it the last full row; a row already in view leaves the top
    // unchanged.
    int top = topRow_;
    if (row < top)
      top = row;
    else if (row >= top + page)
      top = row - page + 1;
    // topRow_ is not set directly: the scroll bar's change arrives in scrollContentsBy(), which
    // copies it. The bar counts from the first scrolling row, hence the subtraction.
    verticalScrollBar()->setValue(top - fixedRows());
  }
  if (col >= fixedCols_ && col < deffile::kColumnCount && widths_[col] > 0) {
    const int avail = viewport()->width() - fixedWidth();
    const int start = colOffset(col);
    const int end = start + widths_[col];
    // A column wider than the space shows its start: with start 100, end 400 and 200 pixels
    // available, aligning the end would give 200, so the smaller 100 is used.
    int offset = hOffset_;
    if (start < offset || avail <= 0)
      offset = start;
    else if (end > offset + avail)
      offset = std::min(start, end - avail);
    horizontalScrollBar()->setValue(offset);
  }
}

// --- Column widths and settings ---------------------------------------------------------

int StringGrid::colWidth(int col) const {
  if (col < 0 || col >= deffile::kColumnCount) throw deffile::EGridError();
  return widths_[col];
}

void StringGrid::setColWidth(int col, int width) {
  if (col < 0 || col >= deffile::kColumnCount) throw deffile::EGridError();
  // Width 0 hides the column, and negative widths count as 0. The relayout() that follows also
  // moves an open editor, or closes it if its column is now hidden.
  widths_[col] = std::max(0, width);
  relayout();
}

void StringGrid::setFixedCols(int count) {
  // At least one column is left to scroll, so there is a place for the current cell.
  fixedCols_ = std::clamp(count, 0, deffile::kColumnCount - 1);
  // The current column is corrected first because the anchor takes its value from it.
  if (col_ < fixedCols_ || rowSelect_) col_ = fixedCols_;
  if (anchorCol_ < fixedCols_ || rowSelect_) anchorCol_ = col_;
  if (editorOpen_ && editorCol_ < fixedCols_) closeEditor();
  relayout();
  publishSelection();
}

void StringGrid::setDefaultRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  relayout();
}

void StringGrid::setEditingEnabled(bool on) {
  editing_ = on;
  if (!on) closeEditor();
}

void StringGrid::setRowSelect(bool on) {
  rowSelect_ = on;
  // In row mode the column carries no meaning, so both ends rest on the first scrolling column;
  // the rows of the selection are kept.
  if (on) col_ = anchorCol_ = fixedCols_;
  viewport()->update();
  publishSelection();
}

void StringGrid::setRangeSelect(bool on) {
  rangeSelect_ = on;
  // Without range selection the selection is a single cell, or a single row in row mode, so the
  // anchor returns to the current cell.
  if (!on) {
    anchorRow_ = row_;
    anchorCol_ = col_;
  }
  viewport()->update();
  publishSelection();
}

void StringGrid::setColSizing(bool on) {
  colSizing_ = on;
  if (!on) viewport()->unsetCursor();
}

void StringGrid::setPopupMenu(QMenu* menu) {
  menu_ = menu;
}

void StringGrid::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
  setAccessibleName(toolTip());
}

// --- Geometry ---------------------------------------------------------------------------

int StringGrid::colExtent(int col) const {
  // A shown column takes one pixel more than its width, for the line drawCell() draws to its
  // right; a hidden one takes nothing, not even the line.
  return widths_[col] > 0 ? widths_[col] + 1 : 0;
}

int StringGrid::fixedWidth() const {
  int w = 0;
  for (int c = 0; c < fixedCols_; ++c) w += colExtent(c);
  return w;
}

int StringGrid::scrollingWidth() const {
  int w = 0;
  for (int c = fixedCols_; c < deffile::kColumnCount; ++c) w += colExtent(c);
  return w;
}

// Measured from the first scrolling column, before scrolling is applied; colLeft() turns it into a
// viewport position.
int StringGrid::colOffset(int col) const {
  int x = 0;
  for (int c = fixedCols_; c < col; ++c) x += colExtent(c);
  return x;
}

int StringGrid::colLeft(int col) const {
  // With one fixed column 30 wide, further columns 50 wide and hOffset_ 20, column 2 starts at 31
  // + 51 - 20 = 62.
  if (col >= fixedCols_) return fixedWidth() + colOffset(col) - hOffset_;
  int x = 0;
  for (int c = 0; c < col; ++c) x += colExtent(c);
  return x;
}

int StringGrid::rowTop(int row) const {
  return row < fixedRows() ? row * rowExtent() : fixedHeight() + (row - topRow_) * rowExtent();
}

int StringGrid::visibleRowCount() const {
  // Only rows that fit completely are counted, so the result is 0 in a very low viewport; callers
  // that use it as a page raise it to 1.
  return std::max(0, (viewport()->height() - fixedHeight()) / rowExtent());
}

// Gives the part of the cell that can be seen, without its grid lines. It is empty for a cell that
// is invalid, hidden or scrolled away, and placeEditor() relies on that to close the editor.
QRect StringGrid::cellRect(int col, int row) const {
  if (!data().validCell(col, row) || widths_[col] == 0) return {};
  if (row >= fixedRows() && row < topRow_) return {};
  QRect visible = viewport()->rect();
  // A scrolling cell partly under the fixed columns or rows loses the covered part, so an editor
  // placed on it can't overlap them.
  if (col >= fixedCols_) visible.setLeft(std::max(visible.left(), fixedWidth()));
  if (row >= fixedRows()) visible.setTop(std::max(visible.top(), fixedHeight()));
  return QRect(colLeft(col), rowTop(row), widths_[col], rowHeight_).intersected(visible);
}

// The inverse of colLeft() and rowTop(), giving (-1, -1) when no cell is hit. A point on a grid
// line belongs to the cell left of or above the line.
QPoint StringGrid::cellAt(const QPoint& pos) const {
  const QPoint none(-1, -1);
  if (!viewport()->rect().contains(pos)) return none;
  const int fh = fixedHeight();
  const int row = pos.y() < fh ? pos.y() / rowExtent() : topRow_ + (pos.y() - fh) / rowExtent();
  if (row > lastRow()) return none;
  const int fw = fixedWidth();
  // The position becomes an offset within the fixed or the scrolling columns: with 31 fixed pixels
  // and hOffset_ 20, x = 60 gives 49, which falls in the first scrolling column if that is 50
  // wide.
  int x = pos.x() < fw ? pos.x() : pos.x() - fw + hOffset_;
  const int first = pos.x() < fw ? 0 : fixedCols_;
  const int end = pos.x() < fw ? fixedCols_ : deffile::kColumnCount;
  for (int c = first; c < end; ++c) {
    if (x < colExtent(c)) return QPoint(c, row);
    x -= colExtent(c);
  }
  return none;
}

int StringGrid::sizingBorderAt(const QPoint& pos) const {
  if (!colSizing_ || fixedRows() < 1 || pos.y() < 0 || pos.y() >= fixedHeight()) return -1;
  int found = -1;
  int bestDistance = kSizingSlack + 1;
  for (int c = fixedCols_; c < deffile::kColumnCount; ++c) {
    if (widths_[c] == 0) continue;
    const int border = colLeft(c) + widths_[c];  // the line right of the column
    if (border < fixedWidth()) continue;         // scrolled under the fixed columns
    const int distance = std::abs(pos.x() - border);
    // Of two borders equally near, the later column wins: at 101, between borders at 100 and 102,
    // the one at 102 is taken.
    if (distance <= bestDistance) {
      bestDistance = distance;
      found = c;
    }
  }
  return found;
}

// Must run after each change of the viewport size, row count, row height, column widths or fixed
// part, as the scroll ranges and the editor's place follow from them.
void StringGrid::relayout() {
  const int page = std::max(1, visibleRowCount());
  QScrollBar* vbar = verticalScrollBar();
  // With 20 rows, 1 of them fixed, and a page of 8 the range ends at 11; topRow_ is then 12, and
  // rows 12 to 19 fill the view.
  vbar->setRange(0, std::max(0, rowCount() - fixedRows() - page));
  vbar->setPageStep(page);
  const int avail = std::max(0, viewport()->width() - fixedWidth());
  QScrollBar* hbar = horizontalScrollBar();
  hbar->setRange(0, std::max(0, scrollingWidth() - avail));
  hbar->setPageStep(std::max(1, avail));
  // Needed even when no bar moved, because topRow_ also depends on fixedRows().
  syncFromScrollBars();
  placeEditor();
  viewport()->update();
}

void StringGrid::syncFromScrollBars() {
  topRow_ = fixedRows() + verticalScrollBar()->value();
  hOffset_ = horizontalScrollBar()->value();
}

void StringGrid::scrollContentsBy(int, int) {
  syncFromScrollBars();
  // Scrolling the edited cell out of sight closes the editor.
  placeEditor();
  viewport()->update();
}

void StringGrid::resizeEvent(QResizeEvent*) {
  relayout();
}

// --- Painting ---------------------------------------------------------------------------

void StringGrid::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect area = viewport()->rect();
  const QRect dirty = event->rect();
  // The viewport is marked as painting all its pixels, so Qt does not clear it; this covers the
  // area beyond the last row and column.
  p.fillRect(dirty, palette().color(QPalette::Base));

  // The rows shown, with their tops: the fixed rows, then the scrolling rows from topRow_.
  std::vector<std::pair<int, int>> rows;
  const int ext = rowExtent();
  for (int r = 0; r < fixedRows(); ++r) rows.emplace_back(r, r * ext);
  for (int r = topRow_, y = fixedHeight(); r < rowCount() && y < area.height(); ++r, y += ext)
    rows.emplace_back(r, y);
  // Rows outside the area to repaint are dropped, so a change of one cell does not draw the whole
  // column.
  std::erase_if(rows, [&](const auto& ry) {
    return ry.second + ext <= dirty.top() || ry.second > dirty.bottom();
  });

  for (const auto& [r, y] : rows) {
    int x = 0;
    for (int c = 0; c < fixedCols_; ++c) {
      if (widths_[c] > 0) drawCell(p, QRect(x, y, widths_[c], rowHeight_), c, r);
      x += colExtent(c);
    }
  }
  const int fw = fixedWidth();
  // A column scrolled halfway under the fixed ones would otherwise paint over them, as they are
  // already drawn.
  p.setClipRect(QRect(fw, 0, std::max(0, area.width() - fw), area.height()));
  for (const auto& [r, y] : rows) {
    int x = fw - hOffset_;
    for (int c = fixedCols_; c < deffile::kColumnCount && x < area.width(); ++c) {
      if (widths_[c] > 0 && x + widths_[c] >= fw)
        drawCell(p, QRect(x, y, widths_[c], rowHeight_), c, r);
      x += colExtent(c);
    }
  }
}

void StringGrid::drawCell(QPainter& p, const QRect& r, int col, int row) {
  const QPalette& pal = palette();
  const bool fixed = isFixed(col, row);
  const bool selected = !fixed && isSelected(col, row);
  const QColor back = fixed      ? pal.color(QPalette::Button)
                      : selected ? pal.color(QPalette::Highlight)
                                 : pal.color(QPalette::Base);
  const QColor fore = fixed      ? pal.color(QPalette::ButtonText)
                      : selected ? pal.color(QPalette::HighlightedText)
                                 : pal.color(QPalette::Text);
  p.fillRect(r, back);

  // The lines right of and below the cell.
  p.setPen(pal.color(fixed ? QPalette::Dark : QPalette::Mid));
  // These lines lie outside r, in the extra pixel that colExtent() reserves.
  p.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
  p.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
  if (fixed) {  // raised, like a button
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  }

  // Only what can show: a character takes a pixel at least, but for marks that sit on another
  // and so take none, and at most two bytes. A longer text is cut well past the cell's edge
  // before it is laid out, so that a long one costs no more than a short one.
  const auto shownBytes = static_cast<std::size_t>(std::clamp(16 * r.width(), 4096, 65536));
  const QString text = displayText(col, row, shownBytes);
  if (!text.isEmpty()) {
    p.setPen(fore);
    // A text runs in its own direction from its start: a Hebrew or Arabic one from the right
    // edge, so that a text longer than the cell shows its start, not its end.
    p.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
  }

  // In row mode the highlighted row already marks the position, so no single cell gets a focus
  // frame.
  if (!fixed && !rowSelect_ && col == col_ && row == row_ && hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = r.adjusted(1, 1, -1, -1);
    option.backgroundColor = back;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
  }
}

// --- Mouse ------------------------------------------------------------------------------

void StringGrid::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // Borders are tried before cells, because they lie over the fixed cells, where a click has no
  // other effect.
  if (const int border = sizingBorderAt(pos); border >= 0) {
    sizingCol_ = border;
    sizingStartX_ = pos.x();
    sizingStartWidth_ = widths_[border];
    return;
  }
  const QPoint hit = cellAt(pos);
  int col = hit.x();
  const int row = hit.y();
  if (col < 0 || isFixed(col, row)) return;
  if (rowSelect_) col = fixedCols_;
  const bool extend = rangeSelect_ && (event->modifiers() & Qt::ShiftModifier);
  // Has to be worked out before moveTo(), after which the clicked cell is always the current one.
  // It makes the first click on a cell select it and a further click open the editor.
  const bool onCurrent = !extend && col == col_ && row == row_;
  closeEditor();
  moveTo(col, row, extend);
  selecting_ = rangeSelect_;
  guarded(onClick);
  // editing_ is read after onClick, so a handler that switches editing off for this cell keeps the
  // editor closed.
  if (onCurrent && editing_) {
    selecting_ = false;
    openEditor(true);
  }
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (sizingCol_ >= 0) {
    // The width comes from the press position and not from the previous event, so rounding or the
    // minimum never accumulates: a column of 80 pressed at 200 is 30 wide at 150, stays at 4 at
    // 120, and is 30 again back at 150.
    setColWidth(sizingCol_, std::max(kMinDragWidth, sizingStartWidth_ + pos.x() - sizingStartX_));
    return;
  }
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    // Dragging moves the far end of the selection; the current cell stays where the press
    // put it. Past the edge of the scrolling rows the view moves on by one row at a time.
    const int fh = fixedHeight();
    const int page = std::max(1, visibleRowCount());
    int row = pos.y() < fh ? topRow_ - 1 : topRow_ + (pos.y() - fh) / rowExtent();
    // With topRow_ 5 and a page of 10 the row is held between 4 and 15, however far out the
    // pointer is, and scrollIntoView() then scrolls by one row.
    row = std::clamp(std::min(row, topRow_ + page), fixedRows(), lastRow());
    int col = fixedCols_;
    if (!rowSelect_) {
      // Only the column is wanted, so the probe is made at the height of the first scrolling row
      // with x held inside the scrolling columns. Right of the last column nothing is hit and the
      // previous column stays.
      const int fw = fixedWidth();
      const QPoint hit =
          cellAt(QPoint(std::clamp(pos.x(), fw, std::max(fw, viewport()->width() - 1)), fh));
      col = hit.x() >= fixedCols_ ? hit.x() : anchorCol_;
    }
    if (col != anchorCol_ || row != anchorRow_) {
      // While dragging, the anchor fields hold the moving end and the current cell the fixed one,
      // the reverse of extending with Shift.
      anchorCol_ = col;
      anchorRow_ = row;
      scrollIntoView(col, row);
      viewport()->update();
      publishSelection();
    }
    return;
  }
  if (event->buttons() == Qt::NoButton) {
    if (sizingBorderAt(pos) >= 0)
      viewport()->setCursor(Qt::SplitHCursor);
    else
      viewport()->unsetCursor();
  }
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  sizingCol_ = -1;
  selecting_ = false;
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (!menu_) {
    // An ignored event goes on to the parent widget, which may have a menu of its own.
    event->ignore();
    return;
  }
  event->accept();
  if (event->reason() == QContextMenuEvent::Keyboard)
    popupMenuAtCurrentCell();
  else
    menu_->popup(event->globalPos());
}

void StringGrid::popupMenuAtCurrentCell() {
  // Requires menu_ to be set. The current cell may be scrolled away, so it is brought into view to
  // give the menu a place; if it still has no visible part, the viewport's corner serves.
  scrollIntoView(col_, row_);
  const QRect cell = cellRect(col_, row_);
  const QPoint at = cell.isEmpty() ? viewport()->rect().topLeft() : cell.bottomLeft();
  menu_->popup(viewport()->mapToGlobal(at));
}

// --- Keyboard ---------------------------------------------------------------------------

void StringGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Shift+F10 opens the menu as the Menu key does (which comes as a context menu event).
  if (menu_ && key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    event->accept();
    popupMenuAtCurrentCell();
    return;
  }
  if (editing_ && (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    openEditor(true);
    return;
  }
  // Navigation comes before typing, so a key that moves the cell never starts an edit.
  if (navigate(event)) {
    event->accept();
    return;
  }
  const bool plain =
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const QString text = event->text();
  // The isPrint() test keeps out keys such as Backspace, whose text is a control character. The
  // typed text is handed on and replaces the cell's content, where F2 and Enter keep it.
  if (editing_ && !editorOpen_ && plain && !text.isEmpty() && text.at(0).isPrint()) {
    event->accept();
    openEditor(true, &text);
    return;
  }
  // Escape and everything else go on to the window.
  event->ignore();
}

// Returns whether the key was used, not whether the cell moved. The editor's event filter calls it
// too, for keys that leave the edited cell.
bool StringGrid::navigate(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int page = std::max(1, visibleRowCount());
  auto shownCol = [this](int from, int step) {  // next column with a width, or -1
    for (int c = from; c >= fixedCols_ && c < deffile::kColumnCount; c += step)
      if (widths_[c] > 0) return c;
    return -1;
  };
  int col = col_;
  int row = row_;
  switch (event->key()) {
    case Qt::Key_Up:
      row = std::max(fixedRows(), row - 1);
      break;
    case Qt::Key_Down:
      row = std::min(lastRow(), row + 1);
      break;
    case Qt::Key_PageUp:
      row = std::max(fixedRows(), row - page);
      // The view moves by the same page as the row, so the current cell keeps its height on screen
      // where the ends of the table allow it.
      verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
      break;
    case Qt::Key_PageDown:
      row = std::min(lastRow(), row + page);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int step = event->key() == Qt::Key_Left ? -1 : 1;
      if (rowSelect_) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + step * kHorizontalStep);
        return true;
      }
      // Hidden columns are stepped over; if none is shown in that direction, the column stays as
      // it is.
      if (const int c = shownCol(col + step, step); c >= 0) col = c;
      break;
    }
    case Qt::Key_Home:
      // Home and End change the row with Ctrl, or without it in row mode, where there is no column
      // to move to.
      if (ctrl || rowSelect_) row = fixedRows();
      if (const int c = shownCol(fixedCols_, 1); c >= 0 && !rowSelect_) col = c;
      break;
    case Qt::Key_End:
      if (ctrl || rowSelect_) row = lastRow();
      if (const int c = shownCol(deffile::kColumnCount - 1, -1); c >= 0 && !rowSelect_) col = c;
      break;
    default:
      return false;
  }
  // At the edge of the table the key still counts as used, so it does not travel on to the window,
  // and onClick is not called.
  if (col == col_ && row == row_) return true;
  closeEditor();
  moveTo(col, row, shift);
  guarded(onClick);
  return true;
}

void StringGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The focus frame depends on hasFocus(), so gaining and losing focus both need a repaint.
  viewport()->update();
  accessible::gridFocused(this);
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// --- In-place editor --------------------------------------------------------------------

QLineEdit* StringGrid::inplaceEditor() const {
  return editorOpen_ ? editor_ : nullptr;
}

void StringGrid::showEditor() {
  openEditor(false);
}

void StringGrid::hideEditor() {
  closeEditor();
}

// fromEvent tells whether an event handler or the program is asking: showEditor() runs
// onGetEditText directly, so an exception from it reaches the caller. typed, if given, replaces
// the cell's text as though it had been entered in the open editor.
void StringGrid::openEditor(bool fromEvent, const QString* typed) {
  if (!editing_ || editorOpen_ || isFixed(col_, row_)) return;
  scrollIntoView(col_, row_);
  if (fromEvent)
    guarded(onGetEditText);
  else if (onGetEditText)
    onGetEditText();
  // The handler may have changed the grid.
  if (!editing_ || editorOpen_ || isFixed(col_, row_)) return;

  if (!editor_) {
    editor_ = new QLineEdit(viewport());
    editor_->setObjectName("InplaceEditor");
    editor_->setFrame(false);
    // A text has no length limit; Qt's default of 32,767 would cut a longer one at the first key.
    editor_->setMaxLength(std::numeric_limits<int>::max());
    editor_->hide();
    editor_->installEventFilter(this);
    watchComposition(editor_);
    connect(editor_, &QLineEdit::textChanged, this,
            [this](const QString& text) { editorTextChanged(text); });
  }
  // The editor keeps its own cell, so text that arrives late is written where the edit began even
  // if the current cell has changed.
  editorCol_ = col_;
  editorRow_ = row_;
  // A screen reader names the editor by its column's title.
  editor_->setAccessibleName(fixedRows() > 0 ? toQString(cell(col_, 0)) : QString());
  // Loading the cell's text is not an edit and must not write the cell.
  settingEditorText_ = true;
  editor_->setText(toQString(cell(col_, row_), codePage_));
  settingEditorText_ = false;
  // Set before placeEditor(), which does nothing for a closed editor and may itself close this
  // one.
  editorOpen_ = true;
  placeEditor();
  if (!editorOpen_) return;  // the cell does not show
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
  if (typed)
    editor_->setText(*typed);  // replaces the text, and so writes the cell
  else
    editor_->selectAll();
}

void StringGrid::closeEditor() {
  if (!editorOpen_) return;
  // What an input method is composing in the cell is typed into it.
  if (editor_->hasFocus()) commitComposition();
  // Cleared only after the composition is committed, since editorTextChanged() drops text once the
  // editor is closed, and before the focus moves, so that the resulting FocusOut does not close it
  // a second time.
  editorOpen_ = false;
  // The grid takes the focus before the editor is hidden; hiding a focused widget makes Qt pass
  // the focus to the next one in the tab order.
  if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_->hide();
  viewport()->update();
}

void StringGrid::placeEditor() {
  if (!editorOpen_) return;
  const QRect rect = cellRect(editorCol_, editorRow_);
  if (rect.isEmpty())
    closeEditor();
  else
    editor_->setGeometry(rect);
}

void StringGrid::editorTextChanged(const QString& text) {
  if (settingEditorText_ || !editorOpen_) return;
  // Each change is written to the cell at once, so closing the editor has nothing left to save,
  // and Escape does not bring the old text back.
  guarded([&] { setCell(editorCol_, editorRow_, fromTypedText(text, codePage_, composer_)); });
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && editorOpen_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Returning true stops the key here; otherwise the line edit would handle it as well.
          closeEditor();
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          // The edit ends even if the row can't move, as with Up in the first scrolling row.
          closeEditor();
          navigate(key);
          return true;
        default:
          break;  // Escape is ignored by the line edit and goes on to the window
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching to another window or opening a popup, such as the editor's own context menu,
      // takes the focus only for a while, so the edit goes on; any other loss of focus ends it.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) closeEditor();
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace controls
