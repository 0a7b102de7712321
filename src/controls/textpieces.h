// Long lines of an edit box's document, held in pieces. Qt lays out a paragraph (a block of
// the document) whole, whatever part of it shows, and again at every change in it: a line of
// 16 MB takes seconds and half a gigabyte at every key. So a line longer than kPieceLength
// characters is held as several blocks, each after the first marked as joined to the one
// before it (no line break between them), cut after a space near the end of each piece, else
// between two characters (never inside one). Reading the text or a selection goes through the
// joins; a piece shows as a paragraph of its own, so the line before a join may end early.
#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace controls::textpieces {

constexpr qsizetype kPieceLength = 16384;

// Whether `block` goes on from the block before it, with no line break between them.
bool joinsPrevious(const QTextBlock& block);

// The document's text, its lines joined by '\n' (line separators inside a block as well).
QString text(const QTextDocument& document);
// Whether the document's text, read so, is `text`: compared where it lies, without a copy.
bool holds(const QTextDocument& document, const QString& text);
// The selected text of `cursor`, in the same way.
QString selectedText(const QTextCursor& cursor);

// Replaces the document's text with `text`, whose lines are joined by '\n', long lines in
// pieces. Nothing of it goes on the document's undo stack.
void setText(QTextDocument& document, const QString& text);

// Gives the documents's block after a line break typed at the cursor a block of its own: a
// typed break in a piece would otherwise take the piece's join.
void endJoinAtCursor(QTextCursor cursor);

// Mends the pieces of the blocks from the one holding position `from` to the one holding `to`
// after an edit: a long line cut into pieces, an empty piece or two short ones joined. The
// changes join the edit block before them on the undo stack. False where nothing changed.
bool mend(QTextDocument& document, int from, int to);

}  // namespace controls::textpieces
