// Edit boxes: the multi-line Memo and the one-line Edit. Texts are bytes in the code page each
// is given (which must outlive it); events are std::function members raised through
// controls::guarded.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "deffile/normalize.h"

namespace deffile {
class CodePage;
}

namespace controls {

// A multi-line edit box. It wraps at its right edge, shows no scroll bars, and Enter starts a
// new line; Ctrl+Enter confirms the text instead, where onSubmit is set. Tab moves the focus on.
// Its text in bytes joins the lines with CR LF.
class Memo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Memo(const deffile::CodePage& codePage, QWidget* parent = nullptr);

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
  // The hint, shown as the tooltip; it names the box for screen readers too.
  void setHint(const std::string& bytes);

  // Every real change of the contents, by typing or by the program.
  std::function<void()> onChange;
  // Every key pressed while the box has the focus, before the key takes effect. What an input
  // method composes or commits comes as Qt::Key_unknown: it is typing all the same.
  std::function<void(Qt::Key key)> onKeyDown;
  // Ctrl+Return or Ctrl+Enter: the user confirms the text. Raised after onKeyDown, as the key's
  // effect; the key starts no new line.
  std::function<void()> onSubmit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  QString contents() const;  // the text, lines joined by '\n'
  void contentsMayHaveChanged();
  void replaceContents(const QString& text);  // the program's own change, whole
  void mendPieces();                          // the long lines' pieces, after an edit
  void wrap(QTextOption::WrapMode mode);
  QString normaliseBreaks(const std::string& bytes) const;
  std::string typedBytes(const QString& text) const;  // in the code page
  const deffile::CodePage& codePage_;
  mutable deffile::Composer composer_;
  QString last_;  // the contents as of the last change raised
  bool replacing_ = false;
  // The document's positions changed since the pieces were last mended.
  struct Edited {
    int from = std::numeric_limits<int>::max(), to = -1;
    void add(int a, int b) {
      from = std::min(from, a);
      to = std::max(to, b);
    }
  } edited_;
};

// A one-line edit box. It holds texts of any length.
class Edit : public QLineEdit {
  Q_OBJECT

 public:
  explicit Edit(const deffile::CodePage& codePage, QWidget* parent = nullptr);
  // The text in bytes; a character the code page lacks becomes "?" (see fitsCodePage()).
  std::string text() const;
  void setText(const std::string& bytes);
  // Whether every character of the text is in the code page, so that text() is what shows.
  bool fitsCodePage() const;

  // Every change of the text, by typing or by the program.
  std::function<void()> onChange;
  // Every key pressed while the box has the focus, before the key takes effect.
  std::function<void(Qt::Key key)> onKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const deffile::CodePage& codePage_;
  mutable deffile::Composer composer_;
};

}  // namespace controls
