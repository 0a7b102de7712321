// The search window: a modeless tool window that finds the next row of the main table whose
// chosen column matches a search text, and makes it the main grid's current row.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <string_view>

namespace deffile {
class CodePage;
}

namespace controls {
class Bevel;
class CheckBox;
class Edit;
class RadioGroup;
class SpeedButton;
}  // namespace controls

namespace models {
class TableModel;
class TableSelection;
}  // namespace models

// Whether cell text `c` matches search text `s` for a search in column `field`. Columns 0..2
// compare exactly whatever the boxes say; column 3 compares whole or as a substring, with or
// without case (lower-casing touches A..Z only). An empty `s` is contained in nothing. In a
// double-byte `codePage` a match starts and ends on characters and folds no trail byte.
bool searchMatches(std::string_view c, std::string_view s, int field, bool wholeExpression,
                   bool caseSensitive, const deffile::CodePage* codePage = nullptr);

class SearchWindow : public QWidget {
  Q_OBJECT

 public:
  // Searches `model`, whose texts are in `codePage`, and makes the row found the current row of
  // `selection` (from its current row, for a search from the cursor).
  SearchWindow(const deffile::CodePage& codePage, const models::TableModel& model,
               models::TableSelection& selection, QWidget* parent = nullptr);

  // Shows the window (centred on the desktop the first time, later where it was when it was
  // hidden) or, if it is showing already, brings it to the front.
  void showOrBringToFront();

  // The row at which the last search stopped, and whether "New Search" was pressed since.
  std::int32_t searchRow() const { return searchRow_; }
  void setSearchRow(std::int32_t row) { searchRow_ = row; }
  bool newSearch() const { return newSearch_; }
  void setNewSearch(bool pressed) { newSearch_ = pressed; }

 public slots:
  // The table's entries are rows 1..count: the search looks at them alone.
  void setEntryCount(std::int32_t count) { entryCount_ = count; }

 signals:
  // The window was closed while it had the keyboard: whoever opened it may take it back.
  void closedWhileActive();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  controls::RadioGroup* columnChoice;
  controls::Edit* searchEdit;
  controls::RadioGroup* startChoice;
  controls::Bevel* optionsFrame;
  controls::CheckBox* wholeExpressionBox;
  controls::CheckBox* caseSensitiveBox;
  controls::SpeedButton* searchButton;
  controls::SpeedButton* newSearchButton;
  controls::SpeedButton* exitButton;

  void followColumnChoice();
  // Every key pressed in the window comes here first.
  void searchOnF3(Qt::Key key);
  // A key pressed in the search text: Return (or Enter) searches, as F3 does.
  void searchOnReturn(Qt::Key key);
  void searchNext();
  void startNewSearch();
  void closeSearch();

  const deffile::CodePage& codePage_;
  const models::TableModel& model_;
  models::TableSelection& selection_;
  std::int32_t entryCount_ = 0;
  std::int32_t searchRow_ = 0;
  bool newSearch_ = false;
  bool shownBefore_ = false;
  QPoint lastPos_;
};
