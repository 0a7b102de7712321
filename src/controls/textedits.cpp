#include "controls/textedits.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <limits>

#include "codepage.h"
#include "controls/application.h"
#include "controls/inputmethod.h"
#include "textpieces.h"

namespace controls {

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

// Whether `text` holds more than kLongestWord characters with no place to break a line. The
// places are looked for a window at a time, each going on from the last place found, so that a
// long text costs no more memory than a window.
bool hasLongWord(QStringView text) {
  if (text.size() <= kLongestWord) return false;
  constexpr qsizetype kWindow = 1 << 16;
  for (qsizetype start = 0; start < text.size();) {
    const qsizetype size = std::min(kWindow, text.size() - start);
    const bool whole = start + size == text.size();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data() + start, size, nullptr, 0);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
      if (at == size && !whole) break;  // the window's end, no place to break
      // A place to break follows the spaces after a word: they are not the word's.
      qsizetype end = at;
      while (end > last && text[start + end - 1].isSpace()) --end;
      if (end - last > kLongestWord) return true;
      last = at;
    }
    if (whole) return false;
    if (last == 0) return true;  // a whole window without a place to break
    start += last;
  }
  return false;
}
}  // namespace

// CR LF, CR and LF each become one line break. (No pair of a double-byte code page holds a
// byte below 0x40.)
QString Memo::normaliseBreaks(const std::string& bytes) const {
  if (bytes.find('\r') == std::string::npos) return toQString(bytes, codePage_);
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
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { edited_.add(position, position + added); });
  connect(this, &QPlainTextEdit::textChanged, this, [this] { contentsMayHaveChanged(); });
}

QString Memo::contents() const {
  // The blocks' raw texts keep every character as it is (the plain text turns no-break spaces
  // into spaces); only the line breaks become line feeds, and the pieces of a long line are
  // joined again.
  return textpieces::text(*document());
}

void Memo::contentsMayHaveChanged() {
  if (replacing_) return;  // one change, once the text is in
  // Compared where it lies, and copied only once the old copy has gone: a long text costs
  // one copy at a time.
  if (textpieces::holds(*document(), last_)) return;
  last_ = QString();
  last_ = contents();
  guarded(onChange);
}

// A text with a long word wraps anywhere, which costs no more than the characters of each line;
// any other at word boundaries, and anywhere only inside a word longer than a line. The mode
// changes before such a text comes in, or after one has gone: never while it is laid out. A
// line longer than a piece goes in in pieces (see textpieces.h).
void Memo::replaceContents(const QString& text) {
  const bool longWord = hasLongWord(text);
  if (longWord) wrap(QTextOption::WrapAnywhere);
  qsizetype longest = 0;
  for (qsizetype at = 0; at < text.size() && longest <= textpieces::kPieceLength;) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  replacing_ = true;
  if (longest > textpieces::kPieceLength) {
    textpieces::setText(*document(), text);
    setTextCursor(QTextCursor(document()));
  } else {
    setPlainText(text);
  }
  replacing_ = false;
  edited_ = {};
  contentsMayHaveChanged();
  if (!longWord) wrap(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// After the user's edit (a key, a composition, a paste or a drop). Typing makes a word longer a
// character at a time: once one is too long, the text wraps anywhere from the next change on
// (only the lines changed are looked at).
void Memo::mendPieces() {
  if (edited_.from > edited_.to) return;
  if (wordWrapMode() != QTextOption::WrapAnywhere) {
    for (QTextBlock block = document()->findBlock(edited_.from);
         block.isValid() && block.position() <= edited_.to; block = block.next())
      if (hasLongWord(block.text())) {
        wrap(QTextOption::WrapAnywhere);
        break;
      }
  }
  textpieces::mend(*document(), edited_.from, edited_.to);
  edited_ = {};
}

QMimeData* Memo::createMimeDataFromSelection() const {
  // As the text reads: the pieces of a long line without breaks between them.
  auto* data = new QMimeData;
  data->setText(textpieces::selectedText(textCursor()));
  return data;
}

void Memo::wrap(QTextOption::WrapMode mode) {
  if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void Memo::insertFromMimeData(const QMimeData* source) {
  // A long word pasted or dropped is wrapped anywhere from the start.
  if (source->hasText() && hasLongWord(source->text())) wrap(QTextOption::WrapAnywhere);
  QPlainTextEdit::insertFromMimeData(source);
  // Its line breaks start lines of their own (not pieces), and a long line goes in pieces.
  for (QTextBlock block = document()->findBlock(edited_.from);
       block.isValid() && block.position() <= edited_.to && edited_.from <= edited_.to;
       block = block.next())
    if (block.position() > edited_.from) textpieces::endJoinAtCursor(QTextCursor(block));
  mendPieces();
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
  if (all.isEmpty()) {  // the box's only line, as it comes
    if (line != t) replaceContents(line);
    return;
  }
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
  // Where a long line is in pieces, the join between two of them is no character: Backspace
  // and Delete take the character beyond it, the arrows step over it, and a line break typed
  // in a piece starts a line of its own.
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) {
    if (event->key() == Qt::Key_Backspace && cursor.atBlockStart() &&
        textpieces::joinsPrevious(cursor.block()))
      cursor.movePosition(QTextCursor::PreviousCharacter);
    else if (event->key() == Qt::Key_Delete && cursor.atBlockEnd() &&
             textpieces::joinsPrevious(cursor.block().next()))
      cursor.movePosition(QTextCursor::NextCharacter);
    if (cursor.position() != textCursor().position()) setTextCursor(cursor);
  }
  const int before = textCursor().position();
  QPlainTextEdit::keyPressEvent(event);
  cursor = textCursor();
  const int after = cursor.position();
  if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) &&
      std::abs(after - before) == 1) {
    const QTextBlock block = document()->findBlock(std::max(before, after));
    if (block.position() == std::max(before, after) && textpieces::joinsPrevious(block)) {
      cursor.movePosition(
          after > before ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
          event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                 : QTextCursor::MoveAnchor);
      setTextCursor(cursor);
    }
  }
  if (event->matches(QKeySequence::InsertParagraphSeparator))
    textpieces::endJoinAtCursor(textCursor());
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
    edited_ = {};  // back to a state that was mended
  mendPieces();
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  // Typing through an input method reaches the box as its compositions, not as keys.
  if (onKeyDown && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
    guarded([&] { onKeyDown(Qt::Key_unknown); });
  QPlainTextEdit::inputMethodEvent(event);
  mendPieces();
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

}  // namespace controls
