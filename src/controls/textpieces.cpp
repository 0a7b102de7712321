#include "textpieces.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace controls::textpieces {

namespace {

// The block format's mark of a block joined to the one before it.
constexpr int kJoined = QTextFormat::UserProperty + 0x4b50;

QString withLineFeeds(QString text) {
  for (QChar& c : text)
    if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = '\n';
  return text;
}

// Where the piece of `line` that starts at `from` ends: after a space in its last quarter (one
// that no combining mark follows), else between two characters.
qsizetype pieceEnd(QStringView line, qsizetype from) {
  if (line.size() - from <= kPieceLength) return line.size();
  const qsizetype end = from + kPieceLength;
  for (qsizetype i = end - 1; i > end - kPieceLength / 4; --i)
    if (line[i].isSpace() && !line[i + 1].isMark()) return i + 1;
  // A character of several code units, or with marks on it, stays whole.
  constexpr qsizetype kLook = 64;
  const qsizetype look = end - kLook;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line.data() + look,
                                 std::min(2 * kLook, line.size() - look), nullptr, 0);
  characters.setPosition(kLook);
  if (!characters.isAtBoundary()) characters.toPreviousBoundary();
  const qsizetype at = characters.position();
  return at > 0 ? look + at : end;
}

QTextBlockFormat joinedFormat(QTextBlockFormat format) {
  format.setProperty(kJoined, true);
  return format;
}

}  // namespace

bool joinsPrevious(const QTextBlock& block) {
  return block.blockFormat().boolProperty(kJoined);
}

QString text(const QTextDocument& document) {
  QString out;
  out.reserve(document.characterCount());
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin() && !joinsPrevious(block)) out += '\n';
    out += block.text();
  }
  return withLineFeeds(std::move(out));
}

bool holds(const QTextDocument& document, const QString& text) {
  const auto same = [](QChar a, QChar b) {
    const auto lineFeed = [](QChar c) {
      return c == QChar::LineSeparator || c == QChar::ParagraphSeparator ? QChar('\n') : c;
    };
    return lineFeed(a) == b;
  };
  qsizetype at = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin() && !joinsPrevious(block)) {
      if (at >= text.size() || text[at] != '\n') return false;
      ++at;
    }
    const QString part = block.text();
    if (part.size() > text.size() - at ||
        !std::equal(part.begin(), part.end(), text.begin() + at, same))
      return false;
    at += part.size();
  }
  return at == text.size();
}

QString selectedText(const QTextCursor& cursor) {
  const int from = cursor.selectionStart(), to = cursor.selectionEnd();
  QString out;
  for (QTextBlock block = cursor.document()->findBlock(from);
       block.isValid() && block.position() <= to; block = block.next()) {
    const int start = block.position();
    const QString part = block.text();
    const int a = std::max(from, start) - start, b = std::min<int>(to - start, part.size());
    if (b > a) out += part.mid(a, b - a);
    // The break behind the block, where the selection takes it in.
    if (to > start + part.size() && block.next().isValid() && !joinsPrevious(block.next()))
      out += '\n';
  }
  return withLineFeeds(std::move(out));
}

void setText(QTextDocument& document, const QString& text) {
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  document.setPlainText(QString());
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  const QTextBlockFormat plain = cursor.blockFormat(), joined = joinedFormat(plain);
  for (qsizetype lineStart = 0;;) {
    qsizetype lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
    qsizetype at = 0;
    do {
      const qsizetype end = pieceEnd(line, at);
      if (at > 0) cursor.insertBlock(joined);
      cursor.insertText(line.sliced(at, end - at).toString());
      at = end;
    } while (at < line.size());
    if (lineEnd >= text.size()) break;
    cursor.insertBlock(plain);
    lineStart = lineEnd + 1;
  }
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
}

void endJoinAtCursor(QTextCursor cursor) {
  QTextBlockFormat format = cursor.blockFormat();
  if (!format.hasProperty(kJoined)) return;
  format.clearProperty(kJoined);
  cursor.clearSelection();
  cursor.joinPreviousEditBlock();
  cursor.setBlockFormat(format);
  cursor.endEditBlock();
}

bool mend(QTextDocument& document, int from, int to) {
  QTextCursor cursor(&document);
  bool editing = false;
  const auto edit = [&] {
    if (!editing) cursor.joinPreviousEditBlock();
    editing = true;
  };
  // The end of what was edited, moved along with the changes below.
  QTextCursor end(&document);
  end.setPosition(std::clamp(to, 0, document.characterCount() - 1));
  const auto first = [&] {
    const QTextBlock block = document.findBlock(std::clamp(from, 0, end.position()));
    return block.isValid() ? block : document.lastBlock();
  };

  // An empty piece goes, and so does the join between two pieces short enough to be one; the
  // block after the edit is looked at too, since the one before it may have shrunk.
  for (QTextBlock block = first(); block.isValid();) {
    const bool after = block.position() > end.position();
    const QTextBlock previous = block.previous();
    if (joinsPrevious(block) && previous.isValid() &&
        (block.length() == 1 || previous.length() + block.length() - 2 <= kPieceLength)) {
      edit();
      cursor.setPosition(block.position());
      cursor.deletePreviousChar();
      block = document.findBlock(cursor.position());
    }
    if (after) break;
    block = block.next();
  }
  // A line grown long, by a paste or by typing, is cut into pieces, the last first so that the
  // places found stay where they are.
  for (QTextBlock block = first(); block.isValid() && block.position() <= end.position();) {
    if (block.length() - 1 <= 2 * kPieceLength) {
      block = block.next();
      continue;
    }
    edit();
    const QString line = block.text();
    std::vector<qsizetype> cuts;
    for (qsizetype at = pieceEnd(line, 0); at < line.size(); at = pieceEnd(line, at))
      cuts.push_back(at);
    const int start = block.position();
    const QTextBlockFormat joined = joinedFormat(block.blockFormat());
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
      cursor.setPosition(start + static_cast<int>(*cut));
      cursor.insertBlock(joined);
    }
    block = document.findBlock(start + line.size() + static_cast<int>(cuts.size())).next();
  }
  if (editing) cursor.endEditBlock();
  return editing;
}

}  // namespace controls::textpieces
