/*
 * Implements the widgets on top of Qt: texts come in as bytes, are held as QString and are
 * converted back when read. Constructors connect a Qt signal to a std::function member, and the
 * choice of signal decides whether changes made by the program raise the event: text boxes listen
 * to textChanged, which fires for both, while check boxes and radio buttons listen to clicked,
 * which setChecked doesn't emit. The painted controls keep their state in members, and setters
 * that change it call update() so that paintEvent draws it anew. FileDialog gathers its settings
 * first; Execute() reads them, runs the dialog or the hook, and stores the path only on
 * acceptance.
 */
#include "controls.h"

#include <qdrawutil.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <filesystem>
#include <limits>

#include "application.h"
#include "codepage.h"
#include "messagebox.h"

namespace platform {

// --- Key codes -------------------------------------------------------------------------------

int virtualKey(int qtKey) {
  // Qt numbers digits and capital letters by their ASCII codes, so Key_A is 65 and needs no table.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return qtKey;  // same codes as the characters
  // The function keys are consecutive in both numberings: F3 gives 112 + 2 = 114, which is kVkF3.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab, though it is the same physical key.
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return kVkEscape;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Meta:
      return 91;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    // From here on, Qt's code follows the character typed, while a virtual key stands for the
    // physical key. So the plain and shifted characters of one key, paired as on a US keyboard,
    // share a code.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    default:
      return 0;
  }
}

// Paths use Qt's file name decoding and not toQString: where names are UTF-8, "é" is the two bytes
// C3 A9, which toQString would show as two characters.
QString pathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathFromQString(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// --- SpeedButton -----------------------------------------------------------------------------

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
  // Without focus of its own, a click on the button leaves the keyboard focus in the edit box or
  // other widget that has it.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] { guarded(onClick); });
}

void SpeedButton::setPicture(const QString& path) {
  picture_ = QPixmap(path);  // stays null when the picture is missing
  update();
}

void SpeedButton::setPictureLeft(int px) {
  pictureLeft_ = px;
  update();
}

void SpeedButton::setCaption(const std::string& bytes) {
  setText(toQString(bytes));
  update();
}

std::string SpeedButton::caption() const {
  return fromQString(text());
}

void SpeedButton::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
}

std::string SpeedButton::hint() const {
  return fromQString(toolTip());
}

QSize SpeedButton::sizeHint() const {
  // A 16x16 picture gives 24x24, four pixels of margin on each side; a caption then adds its own
  // width plus 8. The size is in device-independent pixels, so a high-resolution picture doesn't
  // make the button larger.
  QSize s =
      picture_.isNull() ? QSize(23, 22) : picture_.deviceIndependentSize().toSize() + QSize(8, 8);
  if (!text().isEmpty()) s.rwidth() += fontMetrics().horizontalAdvance(text()) + 8;
  return s;
}

void SpeedButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const bool down = isDown();
  // The button is flat at rest. Hovering draws a raised edge and pressing a sunken one; a disabled
  // button gets neither, even with the mouse over it.
  if (isEnabled() && (down || hover_)) qDrawShadePanel(&p, r, palette(), down, 1);

  QPixmap pic = picture_;
  if (!pic.isNull() && !isEnabled()) {
    // The current style derives the greyed picture from the normal one, so no second picture has
    // to be supplied.
    QStyleOption opt;
    opt.initFrom(this);
    pic = style()->generatedIconPixmap(QIcon::Disabled, picture_, &opt);
  }
  const QSize picSize = pic.isNull() ? QSize(0, 0) : pic.deviceIndependentSize().toSize();
  const QString cap = text();
  const int spacing = (!cap.isEmpty() && !pic.isNull()) ? 4 : 0;
  const int textW = cap.isEmpty() ? 0 : fontMetrics().horizontalAdvance(cap);
  // Picture, gap and caption are placed as one block. In a button 100 wide, a 16-pixel picture,
  // the gap of 4 and a 40-pixel caption make 60, so the picture starts at 20 and the caption at
  // 40. A pictureLeft_ of 0 or more replaces the computed start, and the caption still follows the
  // picture.
  const int totalW = picSize.width() + spacing + textW;
  int x = pictureLeft_ >= 0 ? pictureLeft_ : (r.width() - totalW) / 2;
  // Picture and caption move one pixel right and down together while pressed, so that the face
  // seems to sink with the edge.
  const int shift = down ? 1 : 0;
  if (!pic.isNull()) {
    p.drawPixmap(x + shift, (r.height() - picSize.height()) / 2 + shift, pic);
    x += picSize.width() + spacing;
  }
  if (!cap.isEmpty()) {
    QRect tr(x + shift, shift, textW + 1, r.height());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, cap);
  }
}

// --- Bevel -----------------------------------------------------------------------------------

Bevel::Bevel(QWidget* parent, Shape shape) : QWidget(parent), shape_(shape) {
  // Mouse events pass through to whatever lies beneath, so a frame drawn around controls doesn't
  // block clicks on them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::setShape(Shape shape) {
  shape_ = shape;
  update();
}

void Bevel::paintEvent(QPaintEvent*) {
  if (shape_ == Shape::Spacer) return;
  QPainter p(this);
  // A lowered frame: dark outer line, light inner line.
  QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(palette().color(QPalette::Dark));
  // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and height. In
  // a 10x10 widget the dark line therefore runs from 0 to 8 and the light one from 1 to 9, and
  // together they reach every edge without being cut off.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(r.adjusted(1, 1, 0, 0));
}

// --- Panel -----------------------------------------------------------------------------------

Panel::Panel(QWidget* parent, BevelStyle bevel) : QFrame(parent) {
  setAutoFillBackground(true);
  setBevel(bevel);
}

void Panel::setBevel(BevelStyle bevel) {
  bevel_ = bevel;
  switch (bevel) {
    case BevelStyle::None:
      setFrameStyle(QFrame::NoFrame);
      break;
    case BevelStyle::Raised:
      setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case BevelStyle::Lowered:
      setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
  setLineWidth(1);
}

// --- Label -----------------------------------------------------------------------------------

Label::Label(QWidget* parent) : QLabel(parent) {
  // QLabel guesses the format by default; fixing it to plain text makes a caption such as "<b>"
  // show as typed and not as markup.
  setTextFormat(Qt::PlainText);
}

void Label::setCaption(const std::string& bytes) {
  setText(toQString(bytes));
  adjustSize();
}

std::string Label::caption() const {
  return fromQString(text());
}

// --- Memo ------------------------------------------------------------------------------------

namespace {
// CR LF, CR and LF each become one line break.
QString normaliseBreaks(const std::string& bytes) {
  // Works on the bytes before they are converted. The LF after a CR is skipped so that the pair
  // counts once: "a\r\nb\rc" becomes "a\nb\nc".
  std::string s;
  s.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      s += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      s += c;
    }
  }
  return toQString(s);
}

std::string withCrLf(const QString& text) {
  std::string bytes = fromQString(text);
  std::string out;
  out.reserve(bytes.size() + 16);
  // Expects breaks as single LFs, which is how contents() delivers them; a CR LF pair in the input
  // would come out as CR CR LF.
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
}  // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  // QPlainTextEdit also emits textChanged when only formatting changes, so the signal isn't passed
  // on directly but checked against the text first.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { contentsMayHaveChanged(); });
}

QString Memo::contents() const {
  // The raw text keeps every character as it is (the plain text turns no-break spaces into
  // spaces); only the block breaks become line feeds.
  QString t = document()->toRawText();
  for (QChar& c : t)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = '\n';
  return t;
}

void Memo::contentsMayHaveChanged() {
  QString now = contents();
  if (now == last_) return;
  // last_ is updated before the event is raised. If the handler changes the text itself, the
  // nested call then compares with the right text and doesn't report the same change twice.
  last_ = std::move(now);
  guarded(onChange);
}

std::string Memo::text() const {
  return withCrLf(contents());
}

void Memo::setText(const std::string& bytes) {
  const QString t = normaliseBreaks(bytes);
  // Both sides use LF breaks here, so texts that differ only in their kind of line break count as
  // equal. Returning early also keeps the cursor and the undo history, which setPlainText resets.
  if (t == contents()) return;
  setPlainText(t);
}

void Memo::clear() {
  setText(std::string());
}

std::vector<std::string> Memo::lines() const {
  std::vector<std::string> out;
  const QString t = contents();
  // Splitting an empty string would give one empty line, but an empty memo has none. A trailing
  // break does count: "a\n" gives the two lines "a" and "".
  if (t.isEmpty()) return out;
  for (const QString& line : t.split('\n')) out.push_back(fromQString(line));
  return out;
}

int Memo::lineCount() const {
  return static_cast<int>(lines().size());
}

void Memo::setLine(int index, const std::string& bytes) {
  QStringList all;
  const QString t = contents();
  // As in lines(), an empty text has no lines, so index 0 is then the append position and
  // setLine(0, "x") gives "x".
  if (!t.isEmpty()) all = t.split('\n');
  if (index < 0 || index > all.size()) throw std::out_of_range("List index out of bounds");
  const QString line = normaliseBreaks(bytes);
  if (index == all.size())
    all.append(line);
  else
    all[index] = line;
  const QString joined = all.join('\n');
  if (joined == t) return;
  setPlainText(joined);
}

void Memo::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
}

void Memo::keyPressEvent(QKeyEvent* event) {
  // The handler is tested here because the lambda calls it directly, and calling an empty
  // std::function throws.
  if (onKeyDown) {
    const int key = virtualKey(event->key());
    guarded([&] { onKeyDown(key); });
  }
  // The box handles the key whatever the handler did. The handler runs first and so sees the text
  // as it was before the key.
  QPlainTextEdit::keyPressEvent(event);
}

// --- Edit ------------------------------------------------------------------------------------

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());  // Qt's default would cut at 32,767
  connect(this, &QLineEdit::textChanged, this, [this] { guarded(onChange); });
}

std::string Edit::text() const {
  // The qualified name is needed because this class's own text(), which returns bytes, hides the
  // one in QLineEdit.
  return fromQString(QLineEdit::text());
}

void Edit::setText(const std::string& bytes) {
  QLineEdit::setText(toQString(bytes));
}

bool Edit::fitsCodePage() const {
  bool exact = false;
  fromQString(QLineEdit::text(), &exact);
  return exact;
}

void Edit::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) {
    const int key = virtualKey(event->key());
    guarded([&] { onKeyDown(key); });
  }
  QLineEdit::keyPressEvent(event);
}

// --- RadioGroup ------------------------------------------------------------------------------

namespace {
// Lets the arrow keys move the selection within a radio group.
class RadioKeys : public QObject {
 public:
  // The group is the filter's parent, so Qt deletes the filter with it and move_, which captures
  // the group, doesn't outlive it.
  RadioKeys(RadioGroup* group, std::function<void(int)> move)
      : QObject(group), move_(std::move(move)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        move_(-1);
        // Returning true consumes the key, so QRadioButton's own arrow handling doesn't move the
        // selection a second time. Other keys, such as Space and Tab, go on to the button.
        return true;
      case Qt::Key_Down:
      case Qt::Key_Right:
        move_(+1);
        return true;
      default:
        return false;
    }
  }

 private:
  std::function<void(int)> move_;
};
}  // namespace

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void RadioGroup::setCaption(const std::string& bytes) {
  setTitle(toQString(bytes));
}

std::string RadioGroup::caption() const {
  return fromQString(title());
}

QRadioButton* RadioGroup::button(int index) const {
  // An index outside the list gives nullptr, which focusInEvent relies on for a group without
  // items.
  return index >= 0 && index < itemCount() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

void RadioGroup::setItems(const std::vector<std::string>& items) {
  for (auto* b : buttons_) delete b;
  buttons_.clear();
  index_ = -1;
  auto* keys = new RadioKeys(this, [this](int step) {
    if (buttons_.empty()) return;
    const int n = itemCount();
    // The selection wraps round at both ends. Adding n keeps the sum from going negative: with 3
    // items, Up on item 0 gives (0 - 1 + 3) % 3 = 2. With nothing selected, either direction picks
    // item 0.
    const int next = index_ < 0 ? 0 : (index_ + step + n) % n;
    setItemIndex(next);
    buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
    guarded(onClick);
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(toQString(items[i]), this);
    // The name is the group's objectName plus the index, so "Mode" gives "Mode0", "Mode1" and so
    // on. It is built only here, so the group must be named before its items are set.
    b->setObjectName(objectName() + QString::number(i));
    b->setAutoExclusive(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(keys);
    const int idx = static_cast<int>(i);
    connect(b, &QAbstractButton::clicked, this, [this, idx] {
      // Compared before setItemIndex overwrites index_, since afterwards the two would always
      // match. A click on the item already selected moves the focus but raises nothing.
      const bool changed = idx != index_;
      setItemIndex(idx);
      buttons_[static_cast<std::size_t>(idx)]->setFocus(Qt::MouseFocusReason);
      if (changed) guarded(onClick);
    });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    b->show();
    buttons_.push_back(b);
  }
  layoutButtons();
}

void RadioGroup::setItemIndex(int index) {
  // An index out of range is taken as -1 and not reported as an error.
  if (index < -1 || index >= itemCount()) index = -1;
  index_ = index;
  for (int i = 0; i < itemCount(); ++i) {
    QRadioButton* b = buttons_[static_cast<std::size_t>(i)];
    // setChecked emits toggled but not clicked, so the handler connected in setItems doesn't run
    // and onClick stays silent.
    b->setChecked(i == index);
    // Only the selected item is a stop in the focus order (the first when none is).
    const bool stop = i == index || (index < 0 && i == 0);
    b->setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
  }
}

void RadioGroup::focusInEvent(QFocusEvent* event) {
  QGroupBox::focusInEvent(event);
  // This comes after the base class's handling so that the focus ends on the selected button, or
  // on the first when none is selected. The original reason is passed on, so the button can tell
  // Tab from a mouse click.
  if (QRadioButton* b = button(index_ < 0 ? 0 : index_)) b->setFocus(event->reason());
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  layoutButtons();
}

void RadioGroup::layoutButtons() {
  // Also protects the divisions by n below, as a resize can arrive before there are items.
  if (buttons_.empty()) return;
  // The items share the height below the caption evenly, one column.
  const int fh = fontMetrics().height();
  const int n = itemCount();
  const int avail = height() - fh - 5;
  // For a height of 100, a font height of 15 and 3 items, 80 pixels are available: each item gets
  // 26, and half of the 2 left over moves the start to 17, so the items begin at 17, 43 and 69.
  // The minimum of 1 keeps heights positive in a group too short for its caption.
  const int itemH = std::max(1, avail / n);
  const int top = fh + 1 + (avail % n) / 2;
  for (int i = 0; i < n; ++i)
    buttons_[static_cast<std::size_t>(i)]->setGeometry(8, top + i * itemH, width() - 10, itemH);
}

// --- CheckBox --------------------------------------------------------------------------------

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { guarded(onClick); });
}

void CheckBox::setCaption(const std::string& bytes) {
  setText(toQString(bytes));
}

std::string CheckBox::caption() const {
  return fromQString(text());
}

// --- PopupMenu -------------------------------------------------------------------------------

MenuItem::MenuItem(QAction* action, QObject* parent) : QObject(parent), action_(action) {
  action_->setCheckable(true);
  connect(action_, &QAction::triggered, this, [this] {
    // Qt flips a checkable action before it emits triggered. Putting checked_ back first means the
    // action and checked() agree while the handler runs: an unchecked item that is clicked reads
    // as unchecked until the handler calls setChecked(true), which sets both.
    action_->setChecked(checked_);  // the handler decides about the check mark
    guarded(onClick);
  });
}

void MenuItem::setChecked(bool on) {
  checked_ = on;
  action_->setChecked(on);
}

std::string MenuItem::caption() const {
  return fromQString(action_->text());
}

void MenuItem::click() {
  // Going through the action takes the same path as a user's choice, including the reset of the
  // check mark before onClick.
  action_->trigger();
}

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent) {}

MenuItem* PopupMenu::addItem(const QString& name, const std::string& caption, bool checked) {
  QAction* action = addAction(toQString(caption));
  action->setObjectName(name);
  // The menu is the parent of both the action and the item and deletes them with itself; items_
  // only refers to them, in the order they were added.
  auto* item = new MenuItem(action, this);
  item->setObjectName(name);
  item->setChecked(checked);
  items_.push_back(item);
  return item;
}

// --- Timer -----------------------------------------------------------------------------------

Timer::Timer(QObject* parent, int intervalMs, bool enabled) : QObject(parent) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { guarded(onTimer); });
  // Called last, and not just stored as a flag, because this is what starts the timer.
  setEnabled(enabled);
}

void Timer::setInterval(int ms) {
  timer_.setInterval(ms);
  if (enabled_) timer_.start();
}

void Timer::setEnabled(bool on) {
  enabled_ = on;
  // A QTimer with interval 0 fires on every pass of the event loop, so it is left stopped here,
  // although enabled() then returns true.
  if (on && timer_.interval() > 0)
    timer_.start();
  else
    timer_.stop();
}

// --- Gauge -----------------------------------------------------------------------------------

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel: nothing behind it is drawn
}

void Gauge::setProgress(int value) {
  value = std::clamp(value, 0, 100);
  if (value == progress_) return;
  progress_ = value;
  update();
}

QString Gauge::text() const {
  return QString::asprintf("%d%%", progress_);
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  p.fillRect(outer, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  // The bar is measured inside the one-pixel border and rounded down: a gauge 202 wide has 200
  // inside, so 37 percent fills 74 pixels.
  const int fill = inner.width() * progress_ / 100;
  const QRect filled(inner.left(), inner.top(), fill, inner.height());
  const QColor navy(0, 0, 128);
  p.fillRect(filled, navy);
  // The percentage: navy over the white part, white over the navy part.
  const QString t = text();
  p.save();
  p.setClipRect(inner);
  p.setPen(navy);
  p.drawText(inner, Qt::AlignCenter, t);
  // The same text is drawn again in the same rectangle, so the letters coincide, and the clip lets
  // white through only over the bar. A digit crossing the bar's end thus changes colour partway.
  p.setClipRect(filled);
  p.setPen(Qt::white);
  p.drawText(inner, Qt::AlignCenter, t);
  p.restore();
}

// --- StatusBar -------------------------------------------------------------------------------

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel: nothing behind it is drawn
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

const StatusBar::PanelData& StatusBar::at(int index) const {
  if (index < 0 || index >= panelCount()) throw std::out_of_range("List index out of bounds");
  return panels_[static_cast<std::size_t>(index)];
}

StatusBar::PanelData& StatusBar::at(int index) {
  if (index < 0 || index >= panelCount()) throw std::out_of_range("List index out of bounds");
  return panels_[static_cast<std::size_t>(index)];
}

int StatusBar::addPanel(int width, Qt::Alignment alignment, const std::string& text) {
  panels_.push_back({width, alignment, toQString(text)});
  // Everything is repainted, since the panel that was last until now shrinks from the remaining
  // space to its own width.
  update();
  return panelCount() - 1;
}

int StatusBar::panelWidth(int index) const {
  return at(index).width;
}

void StatusBar::setPanelWidth(int index, int width) {
  at(index).width = width;
  update();
}

Qt::Alignment StatusBar::panelAlignment(int index) const {
  return at(index).alignment;
}

std::string StatusBar::panelText(int index) const {
  return fromQString(at(index).text);
}

void StatusBar::setPanelText(int index, const std::string& bytes) {
  setPanelDisplayText(index, toQString(bytes));
}

QString StatusBar::panelDisplayText(int index) const {
  return at(index).text;
}

void StatusBar::setPanelDisplayText(int index, const QString& text) {
  PanelData& panel = at(index);
  // Setting the same text again costs no repaint, which suits texts that are refreshed often; a
  // real change repaints only its own panel.
  if (panel.text == text) return;
  panel.text = text;
  update(panelRect(index));
}

void StatusBar::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
}

QRect StatusBar::panelRect(int index) const {
  // Called only for its range check, which throws before panels_ is indexed below.
  at(index);
  int x = 0;
  for (int i = 0; i < index; ++i) x += std::max(0, panels_[static_cast<std::size_t>(i)].width);
  int w = std::max(0, panels_[static_cast<std::size_t>(index)].width);
  // With widths 100, 50 and 80 in a bar 300 wide, panel 1 is drawn from x 100 with width 48, and
  // panel 2 from x 150 with width 148, its own 80 being ignored. The 2 pixels taken off leave a
  // gap between panels, and negative widths count as 0.
  if (index == panelCount() - 1) w = std::max(0, width() - x);  // the last takes the rest
  return QRect(x, 2, std::max(0, w - 2), height() - 2);
}

QSize StatusBar::sizeHint() const {
  return QSize(200, fontMetrics().height() + 6);
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Needed because of WA_OpaquePaintEvent: Qt doesn't clear the background, so the gaps between
  // panels would otherwise keep old pixels.
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < panelCount(); ++i) {
    const QRect r = panelRect(i);
    if (r.width() <= 0) continue;
    qDrawShadePanel(&p, r, palette(), true, 1);
    const PanelData& panel = panels_[static_cast<std::size_t>(i)];
    p.save();
    // Keeps a text too long for its panel from running over the edge into the next one.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    p.drawText(r.adjusted(3, 1, -3, -1), int(panel.alignment | Qt::AlignVCenter), panel.text);
    p.restore();
  }
  if (window() && !window()->isMaximized()) {
    // The size grip's three ridges in the bottom-right corner.
    const int s = height() - 2;
    const QPoint br = rect().bottomRight();
    for (int k = 0; k < 3; ++k) {
      const int d = 4 + k * 4;
      // Stops at the first ridge that doesn't fit: a bar 22 high has room for the distances 4, 8
      // and 12, one 8 high only for 4.
      if (d > s) break;
      p.setPen(palette().color(QPalette::Light));
      p.drawLine(br.x() - d, br.y(), br.x(), br.y() - d);
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(br.x() - d + 1, br.y(), br.x(), br.y() - d + 1);
    }
  }
}

// --- File dialogs ----------------------------------------------------------------------------

std::function<bool(FileDialog&, std::string&)> FileDialog::executeHook;

FileDialog::FileDialog(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}

QStringList FileDialog::qtFilters() const {
  QStringList out;
  const QStringList parts = toQString(filter_).split('|');
  // Takes the parts in pairs of description and patterns; a last description without patterns is
  // dropped. "Text|*.a;*.b" gives "Text (*.a *.b)", and "All (*.*)|*.*" gives "All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i];
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    bool allFiles = false;
    for (QString& pat : patterns) {
      pat = pat.trimmed();
      if (pat == "*.*") {  // every file, including names without a dot
        pat = "*";
        allFiles = true;
      }
    }
    const QString joined = patterns.join(' ');
    const QString suffix = "(" + joined + ")";
    if (desc.endsWith(suffix)) {
      out << desc;
    } else if (allFiles || !desc.endsWith(')')) {
      // Qt takes the patterns from the last parentheses; replace a shown "(*.*)".
      QString d = desc;
      const int open = d.lastIndexOf('(');
      if (d.endsWith(')') && open >= 0) d = d.left(open).trimmed();
      out << d + " " + suffix;
    } else {
      // The closing parenthesis here may belong to the description itself, so it is kept and the
      // patterns follow: "Text (old)|*.a" gives "Text (old) (*.a)".
      out << desc + " " + suffix;
    }
  }
  return out;
}

namespace {
// Qt's rule for the default extension: added to a file name that holds no full stop (paths
// are the file system's bytes here, so any name keeps its bytes).
std::string withDefaultExt(const std::string& path, const std::string& ext) {
  // Only the last part of the path is examined, so a dot in a directory name doesn't count:
  // "/my.dir/notes" with "def" becomes "/my.dir/notes.def". Without a slash, npos + 1 wraps to 0
  // and the whole path is the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::error_code error;
  if (ext.empty() || name.empty() || name.find('.') != std::string::npos ||
      std::filesystem::is_directory(path, error))
    return path;
  return path + '.' + ext;
}
}  // namespace

bool FileDialog::Execute() {
  // Qt's own dialog adds the default extension before it asks about replacing a file. A
  // native one (GTK's) asks about the name as typed, and Qt adds the extension afterwards: so
  // a native save dialog gets no default extension from Qt, and the name it gives is finished
  // here, with the question asked here about a name the dialog didn't ask about.
  const bool save = kind_ == Kind::Save;
  // Taken before any dialog opens, since the dialog itself would then be the active window. The
  // question about replacing a file uses the same owner.
  QWidget* owner = QApplication::activeWindow();
  std::string chosen;
  bool finishHere = save;
  if (executeHook) {
    const auto hook = executeHook;  // the hook may replace itself
    chosen = fileName_;
    if (!hook(*this, chosen)) return false;
  } else {
    QFileDialog dlg(owner, toQString(title_), pathToQString(initialDir_));
    dlg.setObjectName(objectName().isEmpty() ? QStringLiteral("FileDialog") : objectName());
    const QString platform = QGuiApplication::platformName();
    // These Qt platforms run without a desktop that could supply a native dialog.
    if (platform == "offscreen" || platform == "minimal")
      dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(!save && fileMustExist_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(save && overwritePrompt_));
    dlg.setNameFilters(qtFilters());
    dlg.setSizeGripEnabled(true);
    // Qt's own dialog has its widgets from the start; a native one has none.
    const bool qtOwn = dlg.layout() != nullptr;
    finishHere = save && !qtOwn;
    // Open dialogs and Qt's own save dialog leave the extension to Qt; setting it for a native
    // save dialog as well would change the name before the comparison below could notice.
    if (!finishHere && !defaultExt_.empty()) dlg.setDefaultSuffix(toQString(defaultExt_));
    // Points to a local object, so it is set only while the dialog runs and cleared before the
    // result is examined.
    dialog_ = &dlg;
    const int result = execModal(dlg);
    dialog_ = nullptr;
    if (result != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    chosen = pathFromQString(QDir::toNativeSeparators(files.first()));
  }
  if (finishHere) {
    const std::string finished = withDefaultExt(chosen, defaultExt_);
    std::error_code error;
    // The overload with an error code doesn't throw; a path that can't be examined counts as not
    // existing in the test below.
    const auto status = std::filesystem::status(finished, error);
    // Asks only if adding the extension changed the name, as the dialog has already dealt with an
    // unchanged one. If "notes" becomes "notes.def" and that file exists, the user is asked here.
    if (finished != chosen && overwritePrompt_ && std::filesystem::exists(status) &&
        !std::filesystem::is_directory(status) &&
        !confirmReplace(pathToQString(finished), toQString(title_), owner))
      return false;  // No: as if the user had cancelled
    chosen = finished;
  }
  // Reached only on acceptance, so each way of cancelling leaves the previous file name in place.
  fileName_ = chosen;
  return true;
}

}  // namespace platform
