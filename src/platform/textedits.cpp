#include "textedits.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <limits>

#include "application.h"
#include "codepage.h"
#include "inputmethod.h"

namespace platform {

// --- Memo ------------------------------------------------------------------------------------

namespace {
// The bytes of a text whose line breaks are LF, with CR LF.
std::string withCrLf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Qt's wrapping at word boundaries looks for the end of a word at every line that the word
// covers when it does not fit on one, so a word of n characters costs n * n / (characters a
// line) steps: a megabyte without a space takes half a minute. No ordinary text has a word
// longer than this.
constexpr qsizetype kLongestWord = 1000;

// Whether `text` holds more than kLongestWord characters with no place to break a line.
bool hasLongWord(const QString& text) {
  if (text.size() <= kLongestWord) return false;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype last = 0;
  for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
    // A place to break follows the spaces after a word: they are not the word's.
    qsizetype end = at;
    while (end > last && text[end - 1].isSpace()) --end;
    if (end - last > kLongestWord) return true;
    last = at;
  }
  return false;
}
}  // namespace

// CR LF, CR and LF each become one line break. (No pair of a double-byte code page holds a
// byte below 0x40.)
QString Memo::normaliseBreaks(const std::string& bytes) const {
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
  return toQString(s, codePage_);
}

Memo::Memo(const deffile::CodePage& codePage, QWidget* parent)
    : QPlainTextEdit(parent), codePage_(codePage) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  // Each paragraph runs in its own direction: a Hebrew or Arabic one from the right edge.
  QTextOption option = document()->defaultTextOption();
  option.setTextDirection(Qt::LayoutDirectionAuto);
  option.setAlignment(Qt::AlignLeft | Qt::AlignJustify);
  document()->setDefaultTextOption(option);
  watchComposition(this);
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
  // Typing makes a word longer a character at a time: once one is too long, the text wraps
  // anywhere from the next change on.
  if (wordWrapMode() != QTextOption::WrapAnywhere && hasLongWord(now))
    wrap(QTextOption::WrapAnywhere);
  last_ = std::move(now);
  guarded(onChange);
}

// A text with a long word wraps anywhere, which costs no more than the characters of each line;
// any other at word boundaries, and anywhere only inside a word longer than a line. The mode
// changes before such a text comes in, or after one has gone: never while it is laid out.
void Memo::replaceContents(const QString& text) {
  const bool longWord = hasLongWord(text);
  if (longWord) wrap(QTextOption::WrapAnywhere);
  setPlainText(text);
  if (!longWord) wrap(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void Memo::wrap(QTextOption::WrapMode mode) {
  if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void Memo::insertFromMimeData(const QMimeData* source) {
  // A long word pasted or dropped is wrapped anywhere from the start.
  if (source->hasText() && hasLongWord(source->text())) wrap(QTextOption::WrapAnywhere);
  QPlainTextEdit::insertFromMimeData(source);
}

std::string Memo::text() const {
  return withCrLf(typedBytes(contents()));
}

std::string Memo::typedBytes(const QString& text) const {
  return fromTypedText(text, codePage_, composer_);
}

void Memo::setText(const std::string& bytes) {
  const QString t = normaliseBreaks(bytes);
  if (t == contents()) return;
  replaceContents(t);
}

void Memo::clear() {
  setText(std::string());
}

std::vector<std::string> Memo::lines() const {
  std::vector<std::string> out;
  const QString t = contents();
  if (t.isEmpty()) return out;
  for (const QString& line : t.split('\n')) out.push_back(typedBytes(line));
  return out;
}

int Memo::lineCount() const {
  return static_cast<int>(lines().size());
}

void Memo::setLine(int index, const std::string& bytes) {
  QStringList all;
  const QString t = contents();
  if (!t.isEmpty()) all = t.split('\n');
  if (index < 0 || index > all.size()) throw std::out_of_range("List index out of bounds");
  const QString line = normaliseBreaks(bytes);
  if (index == all.size())
    all.append(line);
  else
    all[index] = line;
  const QString joined = all.join('\n');
  if (joined == t) return;
  replaceContents(joined);
}

void Memo::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
  setAccessibleName(toolTip());
}

void Memo::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) {
    const auto key = static_cast<Qt::Key>(event->key());
    guarded([&] { onKeyDown(key); });
  }
  const bool submit = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                      (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  if (submit && onSubmit) {
    event->accept();
    guarded(onSubmit);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  // Typing through an input method reaches the box as its compositions, not as keys.
  if (onKeyDown && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
    guarded([&] { onKeyDown(Qt::Key_unknown); });
  QPlainTextEdit::inputMethodEvent(event);
}

// --- Edit ------------------------------------------------------------------------------------

Edit::Edit(const deffile::CodePage& codePage, QWidget* parent)
    : QLineEdit(parent), codePage_(codePage) {
  setMaxLength(std::numeric_limits<int>::max());  // Qt's default would cut at 32,767
  watchComposition(this);
  connect(this, &QLineEdit::textChanged, this, [this] { guarded(onChange); });
}

std::string Edit::text() const {
  return fromTypedText(QLineEdit::text(), codePage_, composer_);
}

void Edit::setText(const std::string& bytes) {
  QLineEdit::setText(toQString(bytes, codePage_));
}

bool Edit::fitsCodePage() const {
  bool exact = false;
  fromTypedText(QLineEdit::text(), codePage_, composer_, &exact);
  return exact;
}

void Edit::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) {
    const auto key = static_cast<Qt::Key>(event->key());
    guarded([&] { onKeyDown(key); });
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace platform
