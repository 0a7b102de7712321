#include "windows/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "deffile/deffile.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/image.h"
#include "platform/messagebox.h"
#include "platform/stringgrid.h"
#include "windows/importwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

MainWindow* Form1 = nullptr;

std::int32_t StringCount = 0;
std::int32_t UndoRow = 0;
std::string UndoText;
bool SplashShown = false;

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

const char* const kEndMarker = "EndOfFile!";
const char* const kEndMarkerWarning =
    "Do not edit the \"End of File\" string, or the def file wont work properly";
const char* const kFilter = "Karvo .def files (*.def)|*.def|All files (*.*)|*.*";

QFont formFont(int pixelSize) {
  QFont f("Times New Roman");
  f.setPixelSize(pixelSize);
  f.setBold(true);
  return f;
}

platform::SpeedButton* toolButton(QWidget* parent, const char* name, const char* picture,
                                  const char* hint, bool enabled) {
  auto* b = new platform::SpeedButton(parent);
  b->setObjectName(name);
  b->setPicture(picture);
  b->setHint(hint);
  b->setEnabled(enabled);
  b->resize(45, kButtonHeight);
  return b;
}

platform::Bevel* spacer(QWidget* parent, const char* name, int width) {
  auto* b = new platform::Bevel(parent, platform::Bevel::Shape::Spacer);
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

// The progress display of the loader and the writer: Panel3 with its gauge and status panel 0;
// a repaint redraws only the control asked for.
class MainWindow::Progress : public deffile::ProgressDisplay {
 public:
  explicit Progress(MainWindow& form) : form_(form) {}
  void setPanelVisible(bool visible) override { form_.Panel3->setVisible(visible); }
  void setGauge(int percent) override { form_.bar->setProgress(percent); }
  void setStatus(std::string_view text) override { form_.sb->setPanelText(0, std::string(text)); }
  void repaintStatus() override { form_.sb->repaint(); }
  void repaintGauge() override { form_.bar->repaint(); }

 private:
  MainWindow& form_;
};

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), progress_(std::make_unique<Progress>(*this)) {
  setObjectName("Form1");
  setWindowTitle("Karvo Editor");
  setFont(formFont(13));
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kStartWidth, kStartHeight);

  // --- Top: tool bar and the file's name ---
  Panel1 = new platform::Panel(this);
  Panel1->setObjectName("Panel1");
  ToolBar1 = new ToolBar(Panel1);
  ToolBar1->setObjectName("ToolBar1");
  SpeedButton4 =
      toolButton(ToolBar1, "SpeedButton4", ":/assets/open.png", "Open def file...", true);
  SpeedButton2 = toolButton(ToolBar1, "SpeedButton2", ":/assets/save.png",
                            "\"Save as\" current def file ", false);
  Bevel4 = spacer(ToolBar1, "Bevel4", 21);
  SpeedButton8 =
      toolButton(ToolBar1, "SpeedButton8", ":/assets/import.png", "Import strings...", false);
  Bevel3 = spacer(ToolBar1, "Bevel3", 45);
  SpeedButton6 =
      toolButton(ToolBar1, "SpeedButton6", ":/assets/search.png", "Search in list", false);
  SpeedButton7 =
      toolButton(ToolBar1, "SpeedButton7", ":/assets/undo.png", "Undo last modification", false);
  Bevel2 = spacer(ToolBar1, "Bevel2", 45);
  SpeedButton5 =
      toolButton(ToolBar1, "SpeedButton5", ":/assets/about.png", "About the program", true);
  SpeedButton5->setPictureLeft(9);
  Bevel1 = spacer(ToolBar1, "Bevel1", 45);
  SpeedButton1 = toolButton(ToolBar1, "SpeedButton1", ":/assets/exit.png", "Exit program", true);

  Label1 = new platform::Label(Panel1);
  Label1->setObjectName("Label1");
  Label1->setCaption("Click \"open\" to load a new def file...");
  Label1->move(10, 51);

  // --- Middle: the table, the progress panel and the logo ---
  Panel2 = new platform::Panel(this);
  Panel2->setObjectName("Panel2");
  StringGrid1 = new platform::StringGrid(Panel2);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setToolTip("String table of def file");
  StringGrid1->setRowCount(2);
  StringGrid1->setFixedCols(3);
  StringGrid1->setDefaultRowHeight(17);
  const int widths[] = {55, 64, 64, 201};
  for (int c = 0; c < 4; ++c) StringGrid1->setColWidth(c, widths[c]);
  StringGrid1->setRangeSelect(true);
  StringGrid1->setEditingEnabled(true);
  StringGrid1->setColSizing(true);
  StringGrid1->setEnabled(false);

  Panel3 = new platform::Panel(Panel2);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(30, 65, 339, 26);
  bar = new platform::Gauge(Panel3);
  bar->setObjectName("bar");
  bar->setProgress(0);
  Panel3->hide();

  Panel6 = new platform::Panel(Panel2, platform::Panel::BevelStyle::Lowered);
  Panel6->setObjectName("Panel6");
  Panel6->setGeometry(2, 41, 218, 78);
  Image1 = new platform::Image(Panel6);
  Image1->setObjectName("Image1");
  Image1->setAutoSize(true);
  Image1->move(1, 1);
  Image1->loadFromFile(":/assets/logo.gif");

  // --- Bottom: the edit box and Validate ---
  Panel4 = new platform::Panel(this);
  Panel4->setObjectName("Panel4");
  Memo1 = new platform::Memo(Panel4);
  Memo1->setObjectName("Memo1");
  Memo1->setHint("Edit the string here");
  Memo1->setEnabled(false);
  Panel5 = new platform::Panel(Panel4, platform::Panel::BevelStyle::Lowered);
  Panel5->setObjectName("Panel5");
  SpeedButton3 = new platform::SpeedButton(Panel5);
  SpeedButton3->setObjectName("SpeedButton3");
  SpeedButton3->setPicture(":/assets/validate.png");
  SpeedButton3->setHint("Validate modification");
  SpeedButton3->setGeometry(6, 10, 45, 45);
  SpeedButton3->setEnabled(false);

  sb = new platform::StatusBar(this);
  sb->setObjectName("sb");
  sb->setFont(formFont(12));
  sb->setHint("Info panel");
  sb->addPanel(150, Qt::AlignLeft, "Click \"Open\" ...");
  sb->addPanel(50, Qt::AlignHCenter, "Karvo Editor. v2.0");
  sb->addPanel(80, Qt::AlignHCenter);

  // --- Dialogs, menu, clock ---
  OpenDialog1 = new platform::OpenDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setTitle("Open Karvo def file");
  OpenDialog1->setDefaultExt("def");
  OpenDialog1->setFilter(kFilter);
  OpenDialog1->setInitialDir(".");
  OpenDialog1->setFileMustExist(false);

  SaveDialog1 = new platform::SaveDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setTitle("Saving def file...");
  SaveDialog1->setDefaultExt("def");
  SaveDialog1->setFilter(kFilter);
  SaveDialog1->setInitialDir(".");
  SaveDialog1->setOverwritePrompt(true);

  PopupMenu1 = new platform::PopupMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  ShowStringNo1 = PopupMenu1->addItem("ShowStringNo1", "Show StringNo", true);
  ShowStringID1 = PopupMenu1->addItem("ShowStringID1", "Show StringID", true);
  ShowStringPos1 = PopupMenu1->addItem("ShowStringPos1", "Show StringPos", true);
  StringGrid1->setPopupMenu(PopupMenu1);

  Timer1 = new platform::Timer(this, 1000, true);
  Timer1->setObjectName("Timer1");

  // --- Events ---
  SpeedButton1->onClick = [this] { SpeedButton1Click(); };
  SpeedButton2->onClick = [this] { SpeedButton2Click(); };
  SpeedButton3->onClick = [this] { SpeedButton3Click(); };
  SpeedButton4->onClick = [this] { SpeedButton4Click(); };
  SpeedButton5->onClick = [this] { SpeedButton5Click(); };
  SpeedButton6->onClick = [this] { SpeedButton6Click(); };
  SpeedButton7->onClick = [this] { SpeedButton7Click(); };
  SpeedButton8->onClick = [this] { SpeedButton8Click(); };
  ShowStringNo1->onClick = [this] { ShowStringNo1Click(); };
  ShowStringID1->onClick = [this] { ShowStringID1Click(); };
  ShowStringPos1->onClick = [this] { ShowStringPos1Click(); };
  Timer1->onTimer = [this] { Timer1Timer(); };
  // The grid guards what the user starts; a row change made by a command raises its errors
  // to that command.
  StringGrid1->onClick = [this] { StringGrid1Click(); };
  StringGrid1->onGetEditText = [this] { StringGrid1GetEditText(); };
  Memo1->onChange = [this] { Memo1Change(); };
  Memo1->onKeyDown = [this](int key) { Memo1KeyDown(key); };

  // Key preview: every key meant for this window passes here first.
  qApp->installEventFilter(this);

  layoutControls();
  platform::centreOnScreen(this);
  platform::guarded([this] { FormCreate(); });
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  platform::guarded([this] { FormDestroy(); });
}

deffile::ProgressDisplay& MainWindow::progressDisplay() {
  return *progress_;
}

// --- Layout ----------------------------------------------------------------------------------

void MainWindow::layoutToolBar() {
  int x = 0;
  QWidget* order[] = {SpeedButton4, SpeedButton2, Bevel4,       SpeedButton8,
                      Bevel3,       SpeedButton6, SpeedButton7, Bevel2,
                      SpeedButton5, Bevel1,       SpeedButton1};
  for (QWidget* w : order) {
    w->move(x, 1);
    x += w->width();
  }
}

void MainWindow::layoutControls() {
  const int w = width();
  const int h = height();
  Panel1->setGeometry(0, 0, w, kPanel1Height);
  ToolBar1->setGeometry(1, 1, std::max(0, w - 2), kToolBarHeight);
  layoutToolBar();
  sb->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  const int panel4Top = h - kStatusBarHeight - kPanel4Height;
  Panel4->setGeometry(0, panel4Top, w, kPanel4Height);
  Panel5->setGeometry(std::max(0, w - 1 - kPanel5Width), 1, kPanel5Width, kPanel4Height - 2);
  Memo1->setGeometry(1, 1, std::max(0, w - 2 - kPanel5Width), kPanel4Height - 2);
  Panel2->setGeometry(0, kPanel1Height, w, std::max(0, panel4Top - kPanel1Height));
  StringGrid1->setGeometry(1, 1, std::max(0, w - 2), std::max(0, Panel2->height() - 2));
  bar->setGeometry(1, 1, std::max(0, Panel3->width() - 2), std::max(0, Panel3->height() - 2));
  Panel3->raise();
  Panel6->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
  platform::guarded([this] { FormResize(); });
}

void MainWindow::FormResize() {
  const int w = frameGeometry().width();
  Bevel1->resize(std::max(0, w - 450), Bevel1->height());
  layoutToolBar();
  sb->setPanelWidth(1, w - sb->panelWidth(0) - sb->panelWidth(2) - 10);
  StringGrid1->setColWidth(
      3, w - StringGrid1->colWidth(0) - StringGrid1->colWidth(1) - StringGrid1->colWidth(2) - 40);
  Panel3->resize(w - 60, Panel3->height());
  bar->setGeometry(1, 1, std::max(0, Panel3->width() - 2), std::max(0, Panel3->height() - 2));
}

// --- Window events ---------------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) platform::guarded([this] { FormActivate(); });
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
    platform::guarded([this] { FormKeyPress(platform::kVkEscape); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitToFrame();
  // A window manager frames the window after it is shown, and X11 tells the frame's size
  // with the next move or resize (caught below), or a little later.
  for (int ms : {50, 200, 500, 1000}) QTimer::singleShot(ms, this, [this] { fitToFrame(); });
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitToFrame();
}

// The start and the smallest sizes are the window's outer sizes: the frame comes off them
// once it is known, the first time it is (a later change, such as a maximized window losing
// its borders, must not undo the user's size).
void MainWindow::fitToFrame() {
  if (framed_ || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  framed_ = true;
  setMinimumSize(kMinWidth - frame.width(), kMinHeight - frame.height());
  resize(kStartWidth - frame.width(), kStartHeight - frame.height());
  platform::centreOnScreen(this);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

void MainWindow::FormActivate() {
  // The splash is shown once the activation has been delivered, not inside it.
  if (SplashShown || splashPending_) return;
  splashPending_ = true;
  QTimer::singleShot(0, this, [this] {
    platform::guarded([] {
      if (!SplashShown && Form3) Form3->ShowModal();
      SplashShown = true;
    });
    splashPending_ = false;  // activations while the splash showed are over
  });
}

void MainWindow::FormKeyPress(int key) {
  if (key == platform::kVkEscape) close();
}

void MainWindow::SpeedButton1Click() {
  close();
}

void MainWindow::Timer1Timer() {
  // The locale's script, not the code page's: AM/PM texts and digits may lie outside it.
  sb->setPanelDisplayText(2, ClockText(QTime::currentTime()));
}

// --- Column menu -----------------------------------------------------------------------------

void MainWindow::toggleColumn(platform::MenuItem* item, int col, int width) {
  item->setChecked(!item->checked());
  StringGrid1->setColWidth(col, item->checked() ? width : 0);
}

void MainWindow::ShowStringNo1Click() {
  toggleColumn(ShowStringNo1, 0, 50);
}
void MainWindow::ShowStringID1Click() {
  toggleColumn(ShowStringID1, 1, 64);
}
void MainWindow::ShowStringPos1Click() {
  toggleColumn(ShowStringPos1, 2, 64);
}

// --- Files -----------------------------------------------------------------------------------

void MainWindow::LoadDefFile(const std::string& fileName, platform::StringGrid* grid) {
  deffile::loadDefFile(fileName, *grid, *progress_, grid == StringGrid1 ? &StringCount : nullptr);
}

void MainWindow::SaveToFile(const std::string& fileName) {
  deffile::saveToFile(fileName, *StringGrid1, StringCount, *progress_);
}

std::string ExtractFileExt(const std::string& path) {
  const auto dot = path.find_last_of(".\\/:");
  if (dot == std::string::npos || path[dot] != '.') return {};
  return path.substr(dot);
}

void MainWindow::SpeedButton4Click() {
  if (!OpenDialog1->Execute()) return;
  const std::string path = OpenDialog1->FileName();
  if (ExtractFileExt(path) != ".def") {
    platform::showErrorBox("This is not a def file!");
    return;
  }
  Panel6->hide();
  const QString previousCaption = Label1->text();
  Label1->setText(platform::pathToQString(path));
  Label1->adjustSize();
  try {
    LoadDefFile(path, StringGrid1);
  } catch (...) {
    // The table is as it was: so is the name above it.
    Label1->setText(previousCaption);
    Label1->adjustSize();
    throw;
  }
  StringGrid1->setEnabled(true);
  Memo1->setEnabled(true);
  SpeedButton2->setEnabled(true);
  SpeedButton6->setEnabled(true);
  SpeedButton3->setEnabled(true);
  SpeedButton8->setEnabled(true);
  // A snapshot of the table that was open before means nothing in this one.
  UndoRow = 0;
  UndoText.clear();
  SpeedButton7->setEnabled(false);
}

void MainWindow::SpeedButton2Click() {
  if (!SaveDialog1->Execute()) return;
  SaveToFile(SaveDialog1->FileName());
}

// --- Other windows ---------------------------------------------------------------------------

void MainWindow::SpeedButton5Click() {
  if (Form3) Form3->ShowModal();
}

void MainWindow::SpeedButton6Click() {
  if (frmSearch) frmSearch->ShowOrBringToFront();
}

void MainWindow::SpeedButton8Click() {
  if (!OpenDialog1->Execute()) return;
  LoadDefFile(OpenDialog1->FileName(), frmImport->sgImport);
  frmImport->ShowModal();
}

// --- Editing and undo ------------------------------------------------------------------------

void MainWindow::StringGrid1Click() {
  Memo1->clear();
  Memo1->setLine(0, StringGrid1->cell(3, StringGrid1->row()));
}

void MainWindow::Memo1Change() {
  if (StringGrid1->cell(3, StringGrid1->row()) == kEndMarker)
    platform::showPlainBox(kEndMarkerWarning);
}

void MainWindow::Memo1KeyDown(int) {
  CreateUndo();
}

void MainWindow::StringGrid1GetEditText() {
  CreateUndo();
}

void MainWindow::CreateUndo() {
  const int row = StringGrid1->row();
  if (row != UndoRow) {
    UndoRow = row;
    UndoText = StringGrid1->cell(3, row);
  }
  SpeedButton7->setEnabled(true);
}

void MainWindow::SpeedButton3Click() {
  const int row = StringGrid1->row();
  if (StringGrid1->cell(3, row) == kEndMarker) {
    platform::showPlainBox(kEndMarkerWarning);
    return;
  }
  StringGrid1->setCell(3, row, Memo1->text());
}

void MainWindow::SpeedButton7Click() {
  StringGrid1->setRow(UndoRow);
  StringGrid1->setCell(3, UndoRow, UndoText);
  SpeedButton7->setEnabled(false);
  Memo1->setText(StringGrid1->cell(3, UndoRow));
}

// --- Clock -----------------------------------------------------------------------------------

QString ClockText(const QTime& time, const QLocale& locale) {
  // The locale's short time format, with the seconds put after the minutes behind the same
  // separator as stands between the hours and the minutes (quoted literal text included).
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
