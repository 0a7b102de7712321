#include "forms/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/image.h"
#include "controls/messagebox.h"
#include "controls/panels.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "controls/timer.h"
#include "deffile/deffile.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"
#include "windowfont.h"

namespace {

constexpr int kStartWidth = 572;
constexpr int kStartHeight = 349;
constexpr int kMinWidth = 450;
constexpr int kMinHeight = 320;
constexpr int kPanel1Height = 71;
constexpr int kToolBarHeight = 45;
constexpr int kButtonHeight = 40;
constexpr int kPanel4Height = 70;
constexpr int kPanel5Width = 57;
constexpr int kStatusBarHeight = 19;

const char* const kEndMarkerWarning =
    "Do not edit the \"End of File\" string, or the def file wont work properly";
const char* const kFilter = "Karvo .def files (*.def)|*.def|All files (*.*)|*.*";

controls::SpeedButton* toolButton(QWidget* parent, const char* name, const char* picture,
                                  const char* hint, bool enabled) {
  auto* b = new controls::SpeedButton(parent);
  b->setObjectName(name);
  b->setPicture(picture);
  b->setHint(hint);
  b->setEnabled(enabled);
  b->setFocusPolicy(Qt::TabFocus);
  b->resize(45, kButtonHeight);
  return b;
}

controls::Bevel* spacer(QWidget* parent, const char* name, int width) {
  auto* b = new controls::Bevel(parent, controls::Bevel::Shape::Spacer);
  b->setObjectName(name);
  b->resize(width, kButtonHeight);
  return b;
}

// The tool bar: its buttons sit side by side, with a line along its bottom edge.
class ToolBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y, width(), y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width(), y + 1);
  }
};

}  // namespace

// The progress display of the loader and the writer: progressPanel with its gauge and status panel
// 0; a repaint redraws only the control asked for.
class MainWindow::Progress : public deffile::ProgressDisplay {
 public:
  explicit Progress(MainWindow& form) : form_(form) {}
  void setPanelVisible(bool visible) override { form_.progressPanel->setVisible(visible); }
  void setGauge(int percent) override { form_.gauge->setProgress(percent); }
  void setStatus(std::string_view text) override {
    form_.statusBar->setPanelText(0, std::string(text));
  }
  void repaintStatus() override { form_.statusBar->repaint(); }
  void repaintGauge() override { form_.gauge->repaint(); }

 private:
  MainWindow& form_;
};

MainWindow::MainWindow(const deffile::CodePage& codePage, controls::FileChooser& fileChooser,
                       QWidget* parent)
    : QWidget(parent), progress_(std::make_unique<Progress>(*this)) {
  setObjectName("Form1");
  // Its controls stand where they are placed, in a right-to-left language too.
  setLayoutDirection(Qt::LeftToRight);
  setWindowTitle("Karvo Editor");
  setFont(windowFont());
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kStartWidth, kStartHeight);

  createToolBar();
  createTableArea(codePage);
  createEditArea(codePage);
  createStatusBar();
  createDialogsAndMenu(fileChooser);
  connectHandlers();
  createCommandKeys();

  // Key preview: every key meant for this window passes here first.
  qApp->installEventFilter(this);

  layoutControls();
  controls::centreOnScreen(this);
  // The start and the smallest sizes are the window's outer sizes: the frame comes off them
  // once it is known, the first time it is (a later change, such as a maximized window losing
  // its borders, must not undo the user's size).
  controls::whenFramed(this, [this](QSize frame) {
    setMinimumSize(kMinWidth - frame.width(), kMinHeight - frame.height());
    resize(kStartWidth - frame.width(), kStartHeight - frame.height());
    controls::centreOnScreen(this);
  });
}

// The tool bar and the file's name above the table.
void MainWindow::createToolBar() {
  topPanel = new controls::Panel(this);
  topPanel->setObjectName("Panel1");
  toolBar = new ToolBar(topPanel);
  toolBar->setObjectName("ToolBar1");
  openButton = toolButton(toolBar, "SpeedButton4", ":/assets/open.png", "Open def file...", true);
  saveAsButton = toolButton(toolBar, "SpeedButton2", ":/assets/save.png",
                            "\"Save as\" current def file ", false);
  spacerAfterSave = spacer(toolBar, "Bevel4", 21);
  importButton =
      toolButton(toolBar, "SpeedButton8", ":/assets/import.png", "Import strings...", false);
  spacerAfterImport = spacer(toolBar, "Bevel3", 45);
  searchButton =
      toolButton(toolBar, "SpeedButton6", ":/assets/search.png", "Search in list", false);
  undoButton =
      toolButton(toolBar, "SpeedButton7", ":/assets/undo.png", "Undo last modification", false);
  spacerAfterUndo = spacer(toolBar, "Bevel2", 45);
  aboutButton =
      toolButton(toolBar, "SpeedButton5", ":/assets/about.png", "About the program", true);
  aboutButton->setPictureLeft(9);
  spacerBeforeExit = spacer(toolBar, "Bevel1", 45);
  exitButton = toolButton(toolBar, "SpeedButton1", ":/assets/exit.png", "Exit program", true);

  fileNameLabel = new controls::Label(topPanel);
  fileNameLabel->setObjectName("Label1");
  fileNameLabel->setCaption("Click \"open\" to load a new def file...");
  fileNameLabel->move(10, 51);
}

// The table, the progress panel over it and the logo.
void MainWindow::createTableArea(const deffile::CodePage& codePage) {
  tablePanel = new controls::Panel(this);
  tablePanel->setObjectName("Panel2");
  tableModel_ = new models::TableModel(codePage, this);
  table = new controls::StringGrid(*tableModel_, tablePanel);
  table->setObjectName("StringGrid1");
  table->setHint("String table of def file");
  table->setRowCount(2);
  table->setFixedCols(3);
  table->setDefaultRowHeight(17);
  const int widths[] = {55, 64, 64, 201};
  for (int c = 0; c < 4; ++c) table->setColWidth(c, widths[c]);
  table->setRangeSelect(true);
  table->setEditingEnabled(true);
  table->setColSizing(true);
  table->setEnabled(false);

  progressPanel = new controls::Panel(tablePanel);
  progressPanel->setObjectName("Panel3");
  progressPanel->setGeometry(30, 65, 339, 26);
  gauge = new controls::Gauge(progressPanel);
  gauge->setObjectName("bar");
  gauge->setProgress(0);
  progressPanel->hide();

  logoPanel = new controls::Panel(tablePanel, controls::Panel::BevelStyle::Lowered);
  logoPanel->setObjectName("Panel6");
  logoPanel->setGeometry(2, 41, 218, 78);
  logo = new controls::Image(logoPanel);
  logo->setObjectName("Image1");
  logo->setAutoSize(true);
  logo->move(1, 1);
  logo->loadFromFile(":/assets/logo.gif");
}

// The edit box and Validate.
void MainWindow::createEditArea(const deffile::CodePage& codePage) {
  editPanel = new controls::Panel(this);
  editPanel->setObjectName("Panel4");
  textEdit = new controls::Memo(codePage, editPanel);
  textEdit->setObjectName("Memo1");
  textEdit->setHint("Edit the string here");
  textEdit->setEnabled(false);
  validatePanel = new controls::Panel(editPanel, controls::Panel::BevelStyle::Lowered);
  validatePanel->setObjectName("Panel5");
  validateButton = new controls::SpeedButton(validatePanel);
  validateButton->setObjectName("SpeedButton3");
  validateButton->setPicture(":/assets/validate.png");
  validateButton->setHint("Validate modification");
  validateButton->setGeometry(6, 10, 45, 45);
  validateButton->setEnabled(false);
  validateButton->setFocusPolicy(Qt::TabFocus);
}

void MainWindow::createStatusBar() {
  statusBar = new controls::StatusBar(this);
  statusBar->setObjectName("sb");
  statusBar->setFont(windowFont(12));
  statusBar->setHint("Info panel");
  statusBar->addPanel(150, Qt::AlignLeft, "Click \"Open\" ...");
  statusBar->addPanel(50, Qt::AlignHCenter, "Karvo Editor. v2.0");
  statusBar->addPanel(80, Qt::AlignHCenter);
}

// The file dialogs, the table's column menu and the clock's timer.
void MainWindow::createDialogsAndMenu(controls::FileChooser& fileChooser) {
  openDialog = new controls::OpenDialog(fileChooser, this);
  openDialog->setObjectName("OpenDialog1");
  openDialog->setTitle("Open Karvo def file");
  openDialog->setDefaultExt("def");
  openDialog->setFilter(kFilter);
  openDialog->setInitialDir(".");
  openDialog->setFileMustExist(false);

  saveDialog = new controls::SaveDialog(fileChooser, this);
  saveDialog->setObjectName("SaveDialog1");
  saveDialog->setTitle("Saving def file...");
  saveDialog->setDefaultExt("def");
  saveDialog->setFilter(kFilter);
  saveDialog->setInitialDir(".");
  saveDialog->setOverwritePrompt(true);

  columnMenu = new controls::PopupMenu(this);
  columnMenu->setObjectName("PopupMenu1");
  numberColumnItem = columnMenu->addItem("ShowStringNo1", "Show StringNo", true);
  idColumnItem = columnMenu->addItem("ShowStringID1", "Show StringID", true);
  positionColumnItem = columnMenu->addItem("ShowStringPos1", "Show StringPos", true);
  table->setPopupMenu(columnMenu);

  clockTimer = new controls::Timer(this, 1000, true);
  clockTimer->setObjectName("Timer1");
}

void MainWindow::connectHandlers() {
  exitButton->onClick = [this] { exitProgram(); };
  saveAsButton->onClick = [this] { saveAs(); };
  validateButton->onClick = [this] { validateText(); };
  openButton->onClick = [this] { openFile(); };
  aboutButton->onClick = [this] { showAbout(); };
  searchButton->onClick = [this] { showSearch(); };
  undoButton->onClick = [this] { undoEdit(); };
  importButton->onClick = [this] { importStrings(); };
  numberColumnItem->onClick = [this] { toggleNumberColumn(); };
  idColumnItem->onClick = [this] { toggleIdColumn(); };
  positionColumnItem->onClick = [this] { togglePositionColumn(); };
  clockTimer->onTimer = [this] { updateClock(); };
  // The grid guards what the user starts; a row change made by a command raises its errors
  // to that command.
  table->onClick = [this] { showCurrentText(); };
  table->onGetEditText = [this] { cellEditStarting(); };
  textEdit->onChange = [this] { warnOnEndMarker(); };
  textEdit->onKeyDown = [this](Qt::Key key) { textKeyDown(key); };
  // Ctrl+Return in the edit box: a key there like any other (onKeyDown has taken the
  // snapshot), then Validate.
  textEdit->onSubmit = [this] { pressByKey(validateButton); };
}

// Wherever the focus is in this window, each key presses its button. A text box keeps its own
// Ctrl+Z (Qt lets the focused control claim a key before a window's shortcut).
void MainWindow::createCommandKeys() {
  const struct {
    QKeySequence keys;
    controls::SpeedButton* button;
  } commandKeys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), openButton},
      {QKeySequence(Qt::CTRL | Qt::Key_S), saveAsButton},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), saveAsButton},
      {QKeySequence(Qt::CTRL | Qt::Key_I), importButton},
      {QKeySequence(Qt::CTRL | Qt::Key_F), searchButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Z), undoButton},
      {QKeySequence(Qt::Key_F1), aboutButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Q), exitButton},
  };
  for (const auto& [keys, button] : commandKeys) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, button, [this, b = button] { pressByKey(b); });
  }
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
}

models::TableSelection& MainWindow::tableSelection() const {
  return table->selection();
}

deffile::ProgressDisplay& MainWindow::progressDisplay() {
  return *progress_;
}

// --- Layout ----------------------------------------------------------------------------------

void MainWindow::layoutToolBar() {
  int x = 0;
  QWidget* order[] = {openButton,        saveAsButton,     spacerAfterSave, importButton,
                      spacerAfterImport, searchButton,     undoButton,      spacerAfterUndo,
                      aboutButton,       spacerBeforeExit, exitButton};
  for (QWidget* w : order) {
    w->move(x, 1);
    x += w->width();
  }
}

void MainWindow::layoutControls() {
  const int w = width();
  const int h = height();
  topPanel->setGeometry(0, 0, w, kPanel1Height);
  toolBar->setGeometry(1, 1, std::max(0, w - 2), kToolBarHeight);
  layoutToolBar();
  statusBar->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  const int panel4Top = h - kStatusBarHeight - kPanel4Height;
  editPanel->setGeometry(0, panel4Top, w, kPanel4Height);
  validatePanel->setGeometry(std::max(0, w - 1 - kPanel5Width), 1, kPanel5Width, kPanel4Height - 2);
  textEdit->setGeometry(1, 1, std::max(0, w - 2 - kPanel5Width), kPanel4Height - 2);
  tablePanel->setGeometry(0, kPanel1Height, w, std::max(0, panel4Top - kPanel1Height));
  table->setGeometry(1, 1, std::max(0, w - 2), std::max(0, tablePanel->height() - 2));
  gauge->setGeometry(1, 1, std::max(0, progressPanel->width() - 2),
                     std::max(0, progressPanel->height() - 2));
  progressPanel->raise();
  logoPanel->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
  controls::guarded([this] { adjustToWidth(); });
}

void MainWindow::adjustToWidth() {
  const int w = frameGeometry().width();
  spacerBeforeExit->resize(std::max(0, w - 450), spacerBeforeExit->height());
  layoutToolBar();
  statusBar->setPanelWidth(1, w - statusBar->panelWidth(0) - statusBar->panelWidth(2) - 10);
  table->setColWidth(3, w - table->colWidth(0) - table->colWidth(1) - table->colWidth(2) - 40);
  progressPanel->resize(w - 60, progressPanel->height());
  gauge->setGeometry(1, 1, std::max(0, progressPanel->width() - 2),
                     std::max(0, progressPanel->height() - 2));
}

// --- Window events ---------------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) controls::guarded([this] { showSplashOnce(); });
  return QWidget::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  bool input = false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      input = true;
      break;
    default:
      break;
  }
  if (!input || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
    return QWidget::eventFilter(watched, event);
  // The splash comes first: input that arrives with the first activation is not for the
  // window behind it.
  if (splashPending_) return true;
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    controls::guarded([this] { closeOnEscape(Qt::Key_Escape); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

void MainWindow::showSplashOnce() {
  // The splash is shown once the activation has been delivered, not inside it.
  if (splashShown_ || splashPending_) return;
  splashPending_ = true;
  QTimer::singleShot(0, this, [this] {
    controls::guarded([this] {
      if (!splashShown_) emit aboutRequested();
      splashShown_ = true;
    });
    splashPending_ = false;  // activations while the splash showed are over
  });
}

void MainWindow::pressByKey(controls::SpeedButton* button) {
  // A key that comes with the first activation is not for this window: the splash is first.
  if (splashPending_) return;
  button->click();  // what a click does: nothing while the button is disabled
}

void MainWindow::closeOnEscape(Qt::Key key) {
  if (key == Qt::Key_Escape) close();
}

void MainWindow::exitProgram() {
  close();
}

void MainWindow::updateClock() {
  // The locale's script, not the code page's: AM/PM texts and digits may lie outside it.
  statusBar->setPanelDisplayText(2, clockText(QTime::currentTime()));
}

// --- Column menu -----------------------------------------------------------------------------

void MainWindow::toggleColumn(controls::MenuItem* item, int col, int width) {
  item->setChecked(!item->checked());
  table->setColWidth(col, item->checked() ? width : 0);
}

void MainWindow::toggleNumberColumn() {
  toggleColumn(numberColumnItem, 0, 50);
}
void MainWindow::toggleIdColumn() {
  toggleColumn(idColumnItem, 1, 64);
}
void MainWindow::togglePositionColumn() {
  toggleColumn(positionColumnItem, 2, 64);
}

// --- Files -----------------------------------------------------------------------------------

void MainWindow::loadFile(const std::string& fileName) {
  deffile::loadDefFile(fileName, tableModel_->table(), *progress_, &entryCount_);
  emit tableLoaded(entryCount_);
}

void MainWindow::saveFile(const std::string& fileName) {
  deffile::saveToFile(fileName, tableModel_->table(), entryCount_, *progress_);
}

// Neither library's extension is this one: QFileInfo::suffix() splits on '/' alone on Linux
// (for C:\a.def\strings it gives "def\strings") and tells "strings." from "strings" not at all,
// and std::filesystem::path::extension() gives ".def", a name of its full stop and a word, none.
std::string fileExtension(const std::string& path) {
  const auto dot = path.find_last_of(".\\/:");
  if (dot == std::string::npos || path[dot] != '.') return {};
  return path.substr(dot);
}

void MainWindow::openFile() {
  if (!openDialog->Execute()) return;
  const std::string path = openDialog->FileName();
  if (fileExtension(path) != ".def") {
    controls::showErrorBox("This is not a def file!");
    return;
  }
  logoPanel->hide();
  const QString previousCaption = fileNameLabel->text();
  fileNameLabel->setText(controls::pathToQString(path));
  fileNameLabel->adjustSize();
  try {
    loadFile(path);
  } catch (...) {
    // The table is as it was: so is the name above it.
    fileNameLabel->setText(previousCaption);
    fileNameLabel->adjustSize();
    throw;
  }
  table->setEnabled(true);
  textEdit->setEnabled(true);
  saveAsButton->setEnabled(true);
  searchButton->setEnabled(true);
  validateButton->setEnabled(true);
  importButton->setEnabled(true);
  // A snapshot of the table that was open before means nothing in this one.
  undo_ = {};
  undoButton->setEnabled(false);
  // The keyboard goes on in the table just opened.
  table->setFocus(Qt::OtherFocusReason);
}

void MainWindow::saveAs() {
  if (!saveDialog->Execute()) return;
  saveFile(saveDialog->FileName());
}

// --- Other windows ---------------------------------------------------------------------------

void MainWindow::showAbout() {
  emit aboutRequested();
}

void MainWindow::showSearch() {
  emit searchRequested();
}

void MainWindow::importStrings() {
  if (!openDialog->Execute()) return;
  emit importRequested(openDialog->FileName());
}

void MainWindow::showImportResult(std::int32_t copied, bool currentTextChanged) {
  statusBar->setPanelText(0, std::to_string(copied) + " strings imported.");
  // The edit box shows the current row's text: when the import changed it, show the new
  // text, as a click on the row would, so that a Validate doesn't write the old one back. An
  // unchanged text leaves the box alone, with whatever was typed there.
  if (currentTextChanged) showCurrentText();
}

// --- Editing and undo ------------------------------------------------------------------------

void MainWindow::showCurrentText() {
  textEdit->clear();
  textEdit->setLine(0, table->cell(3, table->row()));
}

void MainWindow::warnOnEndMarker() {
  // At every change of the edit box: the text is looked at where it is, never copied.
  if (table->text(table->row()) == deffile::kEndMarker) controls::showPlainBox(kEndMarkerWarning);
}

void MainWindow::textKeyDown(Qt::Key) {
  takeUndoSnapshot();
}

void MainWindow::cellEditStarting() {
  takeUndoSnapshot();
}

void MainWindow::takeUndoSnapshot() {
  const int row = table->row();
  if (row != undo_.row) {
    undo_.row = row;
    undo_.text = table->cell(3, row);
  }
  undoButton->setEnabled(true);
}

void MainWindow::validateText() {
  const int row = table->row();
  if (table->cell(3, row) == deffile::kEndMarker) {
    controls::showPlainBox(kEndMarkerWarning);
    return;
  }
  table->setCell(3, row, textEdit->text());
}

void MainWindow::undoEdit() {
  table->setRow(undo_.row);
  table->setCell(3, undo_.row, undo_.text);
  undoButton->setEnabled(false);
  textEdit->setText(table->cell(3, undo_.row));
}

// --- Clock -----------------------------------------------------------------------------------

QString clockText(const QTime& time, const QLocale& locale) {
  // The locale's short time format, with the seconds put after the minutes behind the same
  // separator as stands between the hours and the minutes (quoted literal text included). A
  // day period ("B": Traditional Chinese's "Bh:mm"), which QLocale writes as a letter B, is
  // told as the locale's AM/PM text, as a 12-hour clock's is.
  QString fmt = locale.timeFormat(QLocale::ShortFormat);
  qsizetype hourEnd = -1, minuteStart = -1, minuteEnd = -1;
  bool hasSeconds = false;
  for (qsizetype i = 0; i < fmt.size();) {
    const QChar c = fmt[i];
    if (c == '\'') {  // literal text up to the closing quote ('' is a quote itself)
      const qsizetype end = fmt.indexOf('\'', i + 1);
      i = end < 0 ? fmt.size() : end + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < fmt.size() && fmt[i + run] == c) ++run;
    if (c == 'B') {
      fmt.replace(i, run, "AP");
      continue;
    }
    if ((c == 'h' || c == 'H') && hourEnd < 0) hourEnd = i + run;
    if (c == 'm' && minuteStart < 0) {
      minuteStart = i;
      minuteEnd = i + run;
    }
    if (c == 's') hasSeconds = true;
    i += run;
  }
  if (hourEnd < 0 || minuteStart < hourEnd) return locale.toString(time, "HH:mm:ss");
  if (!hasSeconds) {
    const QString separator = fmt.mid(hourEnd, minuteStart - hourEnd);
    fmt.insert(minuteEnd, separator + "ss");
  }
  fmt.replace(minuteStart, minuteEnd - minuteStart, "mm");  // always two digits
  return locale.toString(time, fmt);
}
