#include "forms/importwindow.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <string>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/messagebox.h"
#include "controls/panels.h"
#include "controls/stringgrid.h"
#include "deffile/deffile.h"
#include "windowfont.h"

namespace {

constexpr int kStartWidth = 586;
constexpr int kStartHeight = 381;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 200;

}  // namespace

ImportWindow::ImportWindow(const deffile::CodePage& codePage, controls::StringGrid& target,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      target_(target) {
  setObjectName("frmImport");
  // Its controls stand where they are placed, in a right-to-left language too.
  setLayoutDirection(Qt::LeftToRight);
  setWindowTitle("Import strings");
  setFont(windowFont());
  setSizeGripEnabled(false);

  table = new controls::StringGrid(codePage, this);
  table->setObjectName("sgImport");
  table->setFixedCols(0);
  table->setRowCount(5);
  table->setDefaultRowHeight(17);
  const int widths[] = {64, 64, 64, 349};
  for (int c = 0; c < 4; ++c) table->setColWidth(c, widths[c]);
  table->setRowSelect(true);
  table->setRangeSelect(true);
  table->setEditingEnabled(false);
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

void ImportWindow::importFrom(const std::string& fileName, deffile::ProgressDisplay& progress) {
  deffile::loadDefFile(fileName, *table, progress);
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
  controls::StringGrid* target = &target_;
  const int top = table->selectionTop();
  const int bottom = table->selectionBottom();
  const int current = target->row();
  const std::string currentBefore(target->text(current));
  std::int32_t copied = 0;
  for (int r = top; r <= bottom; ++r) {
    if (r >= 1 && r <= entryCount_) {
      // The bytes are shared with this table, not copied: a file whose entries share their texts
      // costs no more imported than loaded.
      target->shareText(r, table->data(), r);
      ++copied;
    }
    if (r % 100 == 0)
      setWindowTitle(QStringLiteral("Import strings   - %1 strings imported...").arg(copied));
  }
  accept();
  emit rowsImported(copied, target->text(current) != currentBefore);
}
