// The small controls the windows are built from: flat picture buttons, bevels, panels, labels,
// edit boxes, radio groups, check boxes, popup menus, timers, the gauge, the status bar and the
// file dialogs. Texts are bytes in the code page (see codepage.h); events are std::function
// members that the program sets, raised through platform::guarded when Qt delivers them.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QFileDialog;
class QRadioButton;

namespace platform {

// A flat button with a picture and an optional caption. It takes no keyboard focus; its
// frame shows only while the mouse is over it or it is pressed.
class SpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SpeedButton(QWidget* parent = nullptr);

  // The picture from a resource or file path. A missing picture shows nothing.
  void setPicture(const QString& path);
  const QPixmap& picture() const { return picture_; }
  bool hasPicture() const { return !picture_.isNull(); }
  // The picture's distance from the left edge; -1 (the default) centres it.
  void setPictureLeft(int px);
  int pictureLeft() const { return pictureLeft_; }
  // Caption in bytes; shown right of the picture, the two centred together.
  void setCaption(const std::string& bytes);
  std::string caption() const;
  // The hint: shown as the tooltip.
  void setHint(const std::string& bytes);
  std::string hint() const;

  QSize sizeHint() const override;

  // A user's click, or click() from the program while the button is enabled.
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap picture_;
  int pictureLeft_ = -1;
  bool hover_ = false;
};

// A bevel: an empty spacer, or a lowered frame drawn around an area.
class Bevel : public QWidget {
  Q_OBJECT

 public:
  enum class Shape { Spacer, Frame };
  explicit Bevel(QWidget* parent = nullptr, Shape shape = Shape::Spacer);
  void setShape(Shape shape);
  Shape shape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
};

// A container panel with an outer bevel.
class Panel : public QFrame {
  Q_OBJECT

 public:
  enum class BevelStyle { None, Raised, Lowered };
  explicit Panel(QWidget* parent = nullptr, BevelStyle bevel = BevelStyle::Raised);
  void setBevel(BevelStyle bevel);
  BevelStyle bevel() const { return bevel_; }

 private:
  BevelStyle bevel_ = BevelStyle::Raised;
};

// A static text sized to its caption.
class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
};

// A multi-line edit box. It wraps at its right edge, shows no scroll bars, and Enter starts a
// new line. Its text in bytes joins the lines with CR LF.
class Memo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);

  // The whole text, lines joined by CR LF.
  std::string text() const;
  // Sets the whole text; CR LF, CR and LF all break lines. Setting what it holds already is
  // no change and raises nothing.
  void setText(const std::string& bytes);
  void clear();
  // The lines, as the program sees them (without line breaks).
  std::vector<std::string> lines() const;
  int lineCount() const;
  // Replaces the line `index` (0 = the first; the line after the last appends one) with
  // `bytes`, which may itself hold line breaks.
  void setLine(int index, const std::string& bytes);
  void setHint(const std::string& bytes);

  // Every real change of the contents, by typing or by the program.
  std::function<void()> onChange;
  // Every key pressed while the box has the focus, before the key takes effect; `key` is the
  // classic virtual key code (see virtualKey()).
  std::function<void(int key)> onKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString contents() const;  // the text, lines joined by '\n'
  void contentsMayHaveChanged();
  QString last_;  // the contents as of the last change raised
};

// A one-line edit box. It holds texts of any length.
class Edit : public QLineEdit {
  Q_OBJECT

 public:
  explicit Edit(QWidget* parent = nullptr);
  // The text in bytes; a character the code page lacks becomes "?" (see fitsCodePage()).
  std::string text() const;
  void setText(const std::string& bytes);
  // Whether every character of the text is in the code page, so that text() is what shows.
  bool fitsCodePage() const;

  // Every change of the text, by typing or by the program.
  std::function<void()> onChange;
  // Every key pressed while the box has the focus, before the key takes effect.
  std::function<void(int key)> onKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A captioned group of radio buttons, one selected. The group is one stop in the focus
// order; the arrow keys move the selection inside it.
class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit RadioGroup(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
  void setItems(const std::vector<std::string>& items);
  int itemCount() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* button(int index) const;
  // The selected item, -1 for none. Setting it from the program raises nothing.
  int itemIndex() const { return index_; }
  void setItemIndex(int index);

  // The user picked an item (mouse or keyboard).
  std::function<void()> onClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void layoutButtons();
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};

class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit CheckBox(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
  // The user toggled the box.
  std::function<void()> onClick;
};

// One item of a popup menu. Its check mark changes only when the program sets it, as the
// item's click handler is expected to do.
class MenuItem : public QObject {
  Q_OBJECT

 public:
  MenuItem(QAction* action, QObject* parent);
  QAction* action() const { return action_; }
  bool checked() const { return checked_; }
  void setChecked(bool on);
  std::string caption() const;
  // Runs the item as if the user had chosen it.
  void click();

  std::function<void()> onClick;

 private:
  QAction* action_;
  bool checked_ = false;
};

class PopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit PopupMenu(QWidget* parent = nullptr);
  // Adds an item that shows a check mark; its objectName is `name`.
  MenuItem* addItem(const QString& name, const std::string& caption, bool checked);
  const std::vector<MenuItem*>& items() const { return items_; }

 private:
  std::vector<MenuItem*> items_;
};

class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr, int intervalMs = 1000, bool enabled = true);
  int interval() const { return timer_.interval(); }
  void setInterval(int ms);
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  std::function<void()> onTimer;

 private:
  QTimer timer_;
  bool enabled_ = false;
};

// A horizontal bar for 0..100: navy filling from the left on white, a single-line border,
// and the value as "%d%%" written in its middle.
class Gauge : public QWidget {
  Q_OBJECT

 public:
  explicit Gauge(QWidget* parent = nullptr);
  int progress() const { return progress_; }
  // Values outside 0..100 are kept at the nearer end.
  void setProgress(int value);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int progress_ = 0;
};

// The status bar at the bottom of a window: panels side by side, each with a width, an
// alignment and a text; the last panel takes what is left.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  int addPanel(int width, Qt::Alignment alignment, const std::string& text = {});
  int panelCount() const { return static_cast<int>(panels_.size()); }
  int panelWidth(int index) const;
  void setPanelWidth(int index, int width);
  Qt::Alignment panelAlignment(int index) const;
  std::string panelText(int index) const;
  void setPanelText(int index, const std::string& bytes);
  // A panel's text as shown, for texts that are no code-page bytes (the clock's, in the
  // locale's own script).
  QString panelDisplayText(int index) const;
  void setPanelDisplayText(int index, const QString& text);
  // Where panel `index` is drawn, in the bar's coordinates.
  QRect panelRect(int index) const;
  void setHint(const std::string& bytes);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct PanelData {
    int width;
    Qt::Alignment alignment;
    QString text;
  };
  const PanelData& at(int index) const;
  PanelData& at(int index);
  std::vector<PanelData> panels_;
};

// The open and save file dialogs. The filter is given as "Text|*.a|Text|*.b" pairs.
class FileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Open, Save };
  FileDialog(Kind kind, QObject* parent = nullptr);

  void setTitle(const std::string& bytes) { title_ = bytes; }
  std::string title() const { return title_; }
  void setFilter(const std::string& bytes) { filter_ = bytes; }
  std::string filter() const { return filter_; }
  // The filter in Qt's syntax: "Text (*.a);;Text (*.b)".
  QStringList qtFilters() const;
  void setInitialDir(const std::string& bytes) { initialDir_ = bytes; }
  std::string initialDir() const { return initialDir_; }
  // Added to a name typed without an extension (without the dot, e.g. "def").
  void setDefaultExt(const std::string& bytes) { defaultExt_ = bytes; }
  std::string defaultExt() const { return defaultExt_; }
  void setOverwritePrompt(bool on) { overwritePrompt_ = on; }
  bool overwritePrompt() const { return overwritePrompt_; }
  // Whether the file chosen must exist (open dialog only).
  void setFileMustExist(bool on) { fileMustExist_ = on; }
  bool fileMustExist() const { return fileMustExist_; }
  Kind kind() const { return kind_; }

  // Shows the dialog modally; true when the user chose a file. A save dialog never gives a
  // file that exists without the user having agreed to replace it, whichever dialog the
  // desktop provides (answering No is cancelling).
  bool Execute();
  // The chosen path, as the file system spells it (the bytes open() takes; see pathToQString).
  std::string FileName() const { return fileName_; }
  void setFileName(const std::string& bytes) { fileName_ = bytes; }

  // The dialog while Execute() shows it, else nullptr.
  QFileDialog* dialog() const { return dialog_; }

  // When set, Execute() asks it instead of showing the dialog: it returns whether to accept
  // and sets the file name. For tests of the commands behind the dialogs. It stands for a
  // native dialog: an open dialog's name is taken as it is; a save dialog's name gets the
  // default extension if it has none, and if that makes it the name of an existing file the
  // user is asked before it is replaced (the dialog asked about the name it gave, if at all).
  static std::function<bool(FileDialog& dialog, std::string& fileName)> executeHook;

 private:
  Kind kind_;
  std::string title_, filter_, initialDir_, defaultExt_, fileName_;
  bool overwritePrompt_ = false;
  bool fileMustExist_ = false;
  QFileDialog* dialog_ = nullptr;
};

class OpenDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit OpenDialog(QObject* parent = nullptr) : FileDialog(Kind::Open, parent) {}
};

class SaveDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit SaveDialog(QObject* parent = nullptr) : FileDialog(Kind::Save, parent) {}
};

// A path in the file system's bytes shown as text, and back.
QString pathToQString(const std::string& path);
std::string pathFromQString(const QString& path);

// Key codes of the classic virtual keys for the keys the windows react to.
inline constexpr int kVkEscape = 27;
inline constexpr int kVkF3 = 114;
// The classic virtual key code of a Qt key (letters and digits as their upper-case
// character; 0 for keys without one).
int virtualKey(int qtKey);

}  // namespace platform
