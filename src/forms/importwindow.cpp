#include "forms/importwindow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/messagebox.h"
#include "controls/panels.h"
#include "deffile/deffile.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"
#include "windowfont.h"

namespace {

constexpr int kStartWidth = 586;
constexpr int kStartHeight = 381;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 200;
constexpr int kRowHeight = 17;

// Rows are what is chosen here: Home and End go to the first and the last row, as Ctrl+Home
// and Ctrl+End do (a table view's go to the first and last column); Shift extends the choice.
class RowsView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
  }
};

}  // namespace

ImportWindow::ImportWindow(const deffile::CodePage& codePage, models::TableModel& target,
                           const models::TableSelection& targetSelection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      rows_(new models::TableModel(codePage, this)),
      target_(target),
      targetSelection_(targetSelection) {
  setObjectName("frmImport");
  // Its controls stand where they are placed, in a right-to-left language too.
  setLayoutDirection(Qt::LeftToRight);
  setWindowTitle("Import strings");
  setFont(windowFont());
  setSizeGripEnabled(false);

  rows_->table().setRowCount(5);
  table = new RowsView(this);
  table->setObjectName("sgImport");
  table->setModel(rows_);
  rowSelection_ = new models::TableSelection(rows_, 0, this);
  table->setSelectionModel(rowSelection_);
  // Whole rows, a range of them (Shift with a click or the arrows, or dragging); no editing.
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leads on to the buttons.
  table->setTabKeyNavigation(false);
  // Cells as the main table's: one line each, cut at their edge, the title row fixed above.
  // A row is 17 pixels and a line, a column its width and a line.
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideNone);
  table->setCornerButtonEnabled(false);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setMinimumSectionSize(1);
  table->verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
  QHeaderView* titles = table->horizontalHeader();
  titles->setSectionResizeMode(QHeaderView::Fixed);
  titles->setSectionsClickable(false);
  titles->setHighlightSections(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titles->setFixedHeight(kRowHeight + 1);
  const int widths[] = {64, 64, 64, 349};
  for (int c = 0; c < 4; ++c) table->setColumnWidth(c, widths[c] + 1);
  // The title row shows while the table has one.
  connect(rows_, &QAbstractItemModel::modelReset, titles,
          [this, titles] { titles->setVisible(rows_->titleRows() > 0); });
  table->setAccessibleName("Strings to import");

  buttonPanel = new controls::Panel(this, controls::Panel::BevelStyle::Lowered);
  buttonPanel->setObjectName("Panel1");
  buttonPanel->setFixedHeight(43);

  importButton = new controls::SpeedButton(buttonPanel);
  importButton->setObjectName("btnImport");
  importButton->setGeometry(110, 1, 100, 40);
  importButton->setCaption("Import");
  importButton->setPicture(":/assets/import_ok.png");
  importButton->setFocusPolicy(Qt::TabFocus);

  cancelButton = new controls::SpeedButton(buttonPanel);
  cancelButton->setObjectName("btnCancel");
  cancelButton->setGeometry(360, 1, 100, 40);
  cancelButton->setCaption("Cancel");
  cancelButton->setPicture(":/assets/import_cancel.png");
  cancelButton->setFocusPolicy(Qt::TabFocus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(table, 1);
  layout->addWidget(buttonPanel);

  importButton->onClick = [this] { copySelectedRows(); };
  cancelButton->onClick = [this] { cancel(); };

  // Until the window has a frame, its size is its outer size.
  resize(kStartWidth, kStartHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  placeButtons();
}

QMargins ImportWindow::frame() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

int ImportWindow::outerWidth() const {
  return frameGeometry().width();
}
int ImportWindow::outerHeight() const {
  return frameGeometry().height();
}

void ImportWindow::fitOuterSize(int width, int height) {
  const QMargins m = frame();
  const int dw = m.left() + m.right();
  const int dh = m.top() + m.bottom();
  setMinimumSize(kMinWidth - dw, kMinHeight - dh);
  resize(width - dw, height - dh);
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::importFrom(const std::string& fileName, deffile::ProgressDisplay& progress) {
  deffile::loadDefFile(fileName, rows_->table(), progress);
  showModal();
}

int ImportWindow::showModal() {
  if (!shownBefore_) {
    shownBefore_ = true;
    // With the native window made, the frame is known (on most platforms) and the outer size
    // can be what it should be.
    create();
    fitOuterSize(kStartWidth, kStartHeight);
    controls::centreOnScreen(this);
    // Where the frame comes only once the window manager has framed the window (X11), again
    // then.
    controls::whenFramed(this, [this](QSize) {
      fitOuterSize(kStartWidth, kStartHeight);
      controls::centreOnScreen(this);
    });
  } else if (lastGeometry_.isValid() && !isMaximized()) {
    setGeometry(lastGeometry_);
  }
  placeButtons();
  // The rows are chosen first; Tab leads on to Import and Cancel.
  table->setFocus(Qt::OtherFocusReason);
  return controls::execModal(*this);
}

void ImportWindow::done(int result) {
  // A maximized window comes back maximized by itself, and keeps its normal place.
  if (!isMaximized()) lastGeometry_ = geometry();
  QDialog::done(result);
}

void ImportWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  controls::guarded([this] { placeButtons(); });
}

void ImportWindow::keyPressEvent(QKeyEvent* event) {
  // Escape doesn't close this window.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ImportWindow::placeButtons() {
  const int w = outerWidth();
  importButton->move(w / 3 - 100, importButton->y());
  cancelButton->move(w / 3 * 2, cancelButton->y());
}

void ImportWindow::cancel() {
  reject();
}

void ImportWindow::copySelectedRows() {
  models::TableModel* target = &target_;
  const int top = rowSelection_->selectionTop();
  const int bottom = rowSelection_->selectionBottom();
  const int current = targetSelection_.currentRow();
  const std::string currentBefore(target->tableData().text(current));
  std::int32_t copied = 0;
  // A hundred rows at a time, the title saying how many went in after each hundred. The bytes
  // are shared with this table, not copied: a file whose entries share their texts costs no
  // more imported than loaded.
  constexpr int kStep = 100;
  for (int from = top; from <= bottom;) {
    const int to = std::min(bottom, (from + kStep - 1) / kStep * kStep);
    const int first = std::max(from, 1);
    const int last = std::min(to, entryCount_);
    if (first <= last) {
      target->shareTexts(first, last, rows_->tableData());
      copied += last - first + 1;
    }
    if (to % kStep == 0)
      setWindowTitle(QStringLiteral("Import strings   - %1 strings imported...").arg(copied));
    from = to + 1;
  }
  accept();
  emit rowsImported(copied, target->tableData().text(current) != currentBefore);
}
