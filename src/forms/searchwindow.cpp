#include "forms/searchwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/inputmethod.h"
#include "controls/messagebox.h"
#include "controls/textedits.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"
#include "textmatcher.h"
#include "windowfont.h"

bool searchMatches(std::string_view c, std::string_view s, int field, bool wholeExpression,
                   bool caseSensitive, const deffile::CodePage* codePage) {
  if (field != 3) return c == s;
  return TextMatcher(s, wholeExpression, caseSensitive, codePage).matches(c);
}

SearchWindow::SearchWindow(const deffile::CodePage& codePage, const models::TableModel& model,
                           models::TableSelection& selection, QWidget* parent)
    : QWidget(parent, Qt::Tool), codePage_(codePage), model_(model), selection_(selection) {
  setObjectName("frmSearch");
  // Its controls stand where they are placed, in a right-to-left language too.
  setLayoutDirection(Qt::LeftToRight);
  setWindowTitle("Searching in string table");
  setFont(windowFont());
  setFixedSize(336, 231);

  columnChoice = new controls::RadioGroup(this);
  columnChoice->setObjectName("RadioGroup1");
  columnChoice->setGeometry(15, 10, 301, 101);
  columnChoice->setCaption("Search table for :");
  columnChoice->setItems({"StringNo", "StringID", "StringPos", "String Value"});
  columnChoice->setItemIndex(3);

  searchEdit = new controls::Edit(codePage, this);
  searchEdit->setObjectName("Edit1");
  searchEdit->setGeometry(125, 83, 171, 23);
  searchEdit->setAccessibleName("Search text");

  startChoice = new controls::RadioGroup(this);
  startChoice->setObjectName("RadioGroup2");
  startChoice->setGeometry(15, 115, 129, 58);
  startChoice->setCaption("Search from");
  startChoice->setItems({"first line", "cursor"});
  startChoice->setItemIndex(0);

  optionsFrame = new controls::Bevel(this, controls::Bevel::Shape::Frame);
  optionsFrame->setObjectName("Bevel1");
  optionsFrame->setGeometry(142, 121, 174, 52);

  wholeExpressionBox = new controls::CheckBox(this);
  wholeExpressionBox->setObjectName("CheckBox1");
  wholeExpressionBox->setGeometry(164, 132, 131, 17);
  wholeExpressionBox->setCaption("Whole expression");

  caseSensitiveBox = new controls::CheckBox(this);
  caseSensitiveBox->setObjectName("CheckBox2");
  caseSensitiveBox->setGeometry(164, 150, 97, 17);
  caseSensitiveBox->setCaption("Case sensitive");

  struct ButtonDef {
    controls::SpeedButton*& button;
    const char* name;
    QRect place;
    const char* caption;
    const char* picture;
  };
  const ButtonDef buttons[] = {
      {searchButton, "SpeedButton4", {15, 183, 95, 40}, "Search!", ":/assets/search_go.png"},
      {newSearchButton,
       "SpeedButton1",
       {115, 183, 116, 40},
       "New Search",
       ":/assets/search_new.png"},
      {exitButton, "SpeedButton2", {238, 183, 78, 40}, "Exit", ":/assets/search_exit.png"},
  };
  for (const ButtonDef& def : buttons) {
    def.button = new controls::SpeedButton(this);
    def.button->setObjectName(def.name);
    def.button->setGeometry(def.place);
    def.button->setCaption(def.caption);
    def.button->setPicture(def.picture);
  }

  // The check boxes sit above the bevel's frame.
  optionsFrame->lower();

  // The focus order is the order of creation: columnChoice (its selected item), searchEdit,
  // startChoice, wholeExpressionBox, caseSensitiveBox; the bevel and the buttons take no focus.

  columnChoice->onClick = [this] { followColumnChoice(); };
  searchButton->onClick = [this] { searchNext(); };
  newSearchButton->onClick = [this] { startNewSearch(); };
  exitButton->onClick = [this] { closeSearch(); };

  // Key preview: the window sees every key pressed in any of its controls first.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // The check boxes start as the selected item wants them, without moving the edit box.
  wholeExpressionBox->setEnabled(columnChoice->itemIndex() == 3);
  caseSensitiveBox->setEnabled(columnChoice->itemIndex() == 3);
}

void SearchWindow::showOrBringToFront() {
  if (!shownBefore_) {
    shownBefore_ = true;
    create();  // the frame, where the platform knows it before showing, counts in the centring
    controls::centreOnScreen(this);
  } else if (isHidden()) {
    move(lastPos_);
  }
  show();
  raise();
  activateWindow();
  // Ready for the text: typing replaces the last one, Return searches.
  searchEdit->setFocus(Qt::OtherFocusReason);
  searchEdit->selectAll();
}

void SearchWindow::hideEvent(QHideEvent* event) {
  lastPos_ = pos();
  QWidget::hideEvent(event);
}

void SearchWindow::closeEvent(QCloseEvent* event) {
  // The keyboard goes back to the window the search was opened from (see Editor), also where
  // no window manager would hand it on.
  const bool active = isActiveWindow();
  QWidget::closeEvent(event);
  if (active && event->isAccepted()) emit closedWhileActive();
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto vk = static_cast<Qt::Key>(key->key());
    controls::guarded([&] { searchOnF3(vk); });
    // F3 is the window's own key: the control under it never sees it, so a key that
    // travels on to the parent control doesn't search twice.
    if (vk == Qt::Key_F3) return true;
    if (watched == searchEdit && (vk == Qt::Key_Return || vk == Qt::Key_Enter)) {
      controls::guarded([&] { searchOnReturn(vk); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SearchWindow::followColumnChoice() {
  const int index = columnChoice->itemIndex();
  searchEdit->move(searchEdit->x(), index * 20 + 25);
  wholeExpressionBox->setEnabled(index == 3);
  caseSensitiveBox->setEnabled(index == 3);
}

void SearchWindow::searchOnF3(Qt::Key key) {
  if (key == Qt::Key_F3) searchNext();
}

void SearchWindow::searchOnReturn(Qt::Key key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) searchNext();
}

void SearchWindow::closeSearch() {
  close();
}

void SearchWindow::startNewSearch() {
  searchRow_ = 0;
  newSearch_ = true;
  searchNext();
}

void SearchWindow::searchNext() {
  // F3 and Return search what is typed, composition included.
  controls::commitComposition();
  const int field = columnChoice->itemIndex();
  // A text the code page can't hold is left as typed (it finds nothing below).
  if (field == 0 && searchEdit->fitsCodePage()) {
    std::string padded = searchEdit->text();
    if (padded.size() < 4) {
      padded.insert(0, 4 - padded.size(), '0');
      searchEdit->setText(padded);
    }
  }

  const std::int32_t count = entryCount_;
  if (searchRow_ >= count) searchRow_ = 0;
  const bool fromCursor = startChoice->itemIndex() == 1;
  if (!fromCursor && newSearch_) searchRow_ = 0;
  if (fromCursor) searchRow_ = selection_.currentRow();
  newSearch_ = false;

  const std::string s = searchEdit->text();
  const bool whole = wholeExpressionBox->isChecked();
  const bool caseSensitive = caseSensitiveBox->isChecked();
  const deffile::TableData& table = model_.tableData();
  // Texts that share bytes are searched once.
  TextMatcher texts(s, whole, caseSensitive, &codePage_);
  std::int32_t r = searchRow_ + 1;
  bool found = false;
  // A character the code page lacks is in no cell: its "?" stand-in must not match one.
  if (!searchEdit->fitsCodePage()) r = std::max(r, count + 1);
  for (; r <= count; ++r) {
    const bool match = field == 3
                           ? texts.matches(table.text(r))
                           : searchMatches(table.cell(field, r), s, field, whole, caseSensitive);
    if (match) {
      found = true;
      break;
    }
  }
  searchRow_ = r;

  if (found)
    selection_.setCurrentRow(searchRow_);
  else
    controls::showInformationBox("No matches found in the string table");
}
