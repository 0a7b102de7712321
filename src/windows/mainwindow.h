// The main window: tool bar, the string table, the edit box, the status bar with its clock,
// and the commands behind the tool bar's buttons.
#pragma once

#include <QLocale>
#include <QTime>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "deffile/progress.h"

namespace platform {
class Bevel;
class Gauge;
class Image;
class Label;
class Memo;
class MenuItem;
class OpenDialog;
class Panel;
class PopupMenu;
class SaveDialog;
class SpeedButton;
class StatusBar;
class StringGrid;
class Timer;
}  // namespace platform

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- Controls ---------------------------------------------------------------------------
  platform::Panel* Panel1;
  QWidget* ToolBar1;
  platform::SpeedButton* SpeedButton4;  // Open
  platform::SpeedButton* SpeedButton2;  // Save as
  platform::Bevel* Bevel4;
  platform::SpeedButton* SpeedButton8;  // Import
  platform::Bevel* Bevel3;
  platform::SpeedButton* SpeedButton6;  // Search
  platform::SpeedButton* SpeedButton7;  // Undo
  platform::Bevel* Bevel2;
  platform::SpeedButton* SpeedButton5;  // About
  platform::Bevel* Bevel1;
  platform::SpeedButton* SpeedButton1;  // Exit
  platform::Label* Label1;
  platform::Panel* Panel2;
  platform::StringGrid* StringGrid1;
  platform::Panel* Panel3;
  platform::Gauge* bar;
  platform::Panel* Panel6;
  platform::Image* Image1;
  platform::Panel* Panel4;
  platform::Memo* Memo1;
  platform::Panel* Panel5;
  platform::SpeedButton* SpeedButton3;  // Validate
  platform::StatusBar* sb;
  platform::OpenDialog* OpenDialog1;
  platform::SaveDialog* SaveDialog1;
  platform::PopupMenu* PopupMenu1;
  platform::MenuItem* ShowStringNo1;
  platform::MenuItem* ShowStringID1;
  platform::MenuItem* ShowStringPos1;
  platform::Timer* Timer1;

  // --- File routines ----------------------------------------------------------------------
  // Loads a definition file into `grid` (StringGrid1 or the import table), showing progress
  // here; sets StringCount only for StringGrid1.
  void LoadDefFile(const std::string& fileName, platform::StringGrid* grid);
  // Writes entries 1..StringCount of StringGrid1.
  void SaveToFile(const std::string& fileName);
  // Panel3, bar and status panel 0.
  deffile::ProgressDisplay& progressDisplay();

  // --- Event handlers ---------------------------------------------------------------------
  void FormCreate() {}
  void FormDestroy() {}
  void FormResize();
  void FormActivate();
  void FormKeyPress(int key);
  void SpeedButton1Click();  // Exit
  void SpeedButton2Click();  // Save as
  void SpeedButton3Click();  // Validate
  void SpeedButton4Click();  // Open
  void SpeedButton5Click();  // About
  void SpeedButton6Click();  // Search
  void SpeedButton7Click();  // Undo
  void SpeedButton8Click();  // Import
  void Timer1Timer();
  void ShowStringNo1Click();
  void ShowStringID1Click();
  void ShowStringPos1Click();
  void StringGrid1Click();
  void StringGrid1GetEditText();
  void Memo1Change();
  void Memo1KeyDown(int key);
  void CreateUndo();

 signals:
  // The window was closed: the program ends.
  void closed();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class Progress;
  void layoutControls();
  void layoutToolBar();
  void toggleColumn(platform::MenuItem* item, int col, int width);
  std::unique_ptr<Progress> progress_;
  bool splashPending_ = false;
  void fitToFrame();
  bool framed_ = false;  // the outer sizes have been fitted to the window manager's frame
};

extern MainWindow* Form1;

// Entry count of the table in StringGrid1.
extern std::int32_t StringCount;
// The undo snapshot: the row and the text it had before it was first changed.
extern std::int32_t UndoRow;
extern std::string UndoText;
// Whether the splash has been shown.
extern bool SplashShown;

// The extension of a path: from the last full stop after the last folder separator ('\\',
// '/' or ':'), the full stop included; empty without one.
std::string ExtractFileExt(const std::string& path);

// The time of day as the clock shows it, in the locale's short time format with the seconds
// added: hours, minutes and seconds with the locale's time separator, minutes and seconds of
// two digits, the hours with a leading zero only where the locale's format has one, and the
// AM/PM text on the locale's side where it uses a 12-hour clock. The default locale is the
// system's unless the program sets another.
QString ClockText(const QTime& time, const QLocale& locale = QLocale());
