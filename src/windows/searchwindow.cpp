#include "windows/searchwindow.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/messagebox.h"
#include "platform/stringgrid.h"
#include "windows/mainwindow.h"

SearchWindow* frmSearch = nullptr;
std::int32_t SearchRow = 0;
bool NewSearch = false;

namespace {

char lowerAscii(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

bool equalBytes(std::string_view a, std::string_view b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  if (caseSensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool containsBytes(std::string_view c, std::string_view s, bool caseSensitive) {
  if (s.empty() || s.size() > c.size()) return false;
  if (caseSensitive) return c.find(s) != std::string_view::npos;
  const std::size_t last = c.size() - s.size();
  for (std::size_t i = 0; i <= last; ++i)
    if (equalBytes(c.substr(i, s.size()), s, false)) return true;
  return false;
}

QFont windowFont() {
  QFont f("Times New Roman");
  f.setPixelSize(13);
  f.setBold(true);
  return f;
}

}  // namespace

bool SearchMatches(std::string_view c, std::string_view s, int field, bool wholeExpression,
                   bool caseSensitive) {
  if (field != 3) return c == s;
  if (wholeExpression) return equalBytes(c, s, caseSensitive);
  return containsBytes(c, s, caseSensitive);
}

SearchWindow::SearchWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("frmSearch");
  setWindowTitle("Searching in string table");
  setFont(windowFont());
  setFixedSize(336, 231);

  RadioGroup1 = new platform::RadioGroup(this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setGeometry(15, 10, 301, 101);
  RadioGroup1->setCaption("Search table for :");
  RadioGroup1->setItems({"StringNo", "StringID", "StringPos", "String Value"});
  RadioGroup1->setItemIndex(3);

  Edit1 = new platform::Edit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(125, 83, 171, 23);

  RadioGroup2 = new platform::RadioGroup(this);
  RadioGroup2->setObjectName("RadioGroup2");
  RadioGroup2->setGeometry(15, 115, 129, 58);
  RadioGroup2->setCaption("Search from");
  RadioGroup2->setItems({"first line", "cursor"});
  RadioGroup2->setItemIndex(0);

  Bevel1 = new platform::Bevel(this, platform::Bevel::Shape::Frame);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(142, 121, 174, 52);

  CheckBox1 = new platform::CheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(164, 132, 131, 17);
  CheckBox1->setCaption("Whole expression");

  CheckBox2 = new platform::CheckBox(this);
  CheckBox2->setObjectName("CheckBox2");
  CheckBox2->setGeometry(164, 150, 97, 17);
  CheckBox2->setCaption("Case sensitive");

  struct ButtonDef {
    platform::SpeedButton*& button;
    const char* name;
    QRect place;
    const char* caption;
    const char* picture;
  };
  const ButtonDef buttons[] = {
      {SpeedButton4, "SpeedButton4", {15, 183, 95, 40}, "Search!", ":/assets/search_go.png"},
      {SpeedButton1, "SpeedButton1", {115, 183, 116, 40}, "New Search", ":/assets/search_new.png"},
      {SpeedButton2, "SpeedButton2", {238, 183, 78, 40}, "Exit", ":/assets/search_exit.png"},
  };
  for (const ButtonDef& def : buttons) {
    def.button = new platform::SpeedButton(this);
    def.button->setObjectName(def.name);
    def.button->setGeometry(def.place);
    def.button->setCaption(def.caption);
    def.button->setPicture(def.picture);
  }

  // The check boxes sit above the bevel's frame.
  Bevel1->lower();

  // The focus order is the order of creation: RadioGroup1 (its selected item), Edit1,
  // RadioGroup2, CheckBox1, CheckBox2; the bevel and the buttons take no focus.

  RadioGroup1->onClick = [this] { RadioGroup1Click(); };
  SpeedButton4->onClick = [this] { SpeedButton4Click(); };
  SpeedButton1->onClick = [this] { SpeedButton1Click(); };
  SpeedButton2->onClick = [this] { SpeedButton2Click(); };

  // Key preview: the window sees every key pressed in any of its controls first.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // The check boxes start as the selected item wants them, without moving the edit box.
  CheckBox1->setEnabled(RadioGroup1->itemIndex() == 3);
  CheckBox2->setEnabled(RadioGroup1->itemIndex() == 3);
}

void SearchWindow::ShowOrBringToFront() {
  if (!shownBefore_) {
    shownBefore_ = true;
    create();  // the frame, where the platform knows it before showing, counts in the centring
    platform::centreOnScreen(this);
  } else if (isHidden()) {
    move(lastPos_);
  }
  show();
  raise();
  activateWindow();
}

void SearchWindow::hideEvent(QHideEvent* event) {
  lastPos_ = pos();
  QWidget::hideEvent(event);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int vk = platform::virtualKey(key->key());
    platform::guarded([&] { FormKeyDown(vk); });
    // F3 is the window's own key: the control under it never sees it, so a key that
    // travels on to the parent control doesn't search twice.
    if (vk == platform::kVkF3) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SearchWindow::RadioGroup1Click() {
  const int index = RadioGroup1->itemIndex();
  Edit1->move(Edit1->x(), index * 20 + 25);
  CheckBox1->setEnabled(index == 3);
  CheckBox2->setEnabled(index == 3);
}

void SearchWindow::FormKeyDown(int key) {
  if (key == platform::kVkF3) SpeedButton4Click();
}

void SearchWindow::SpeedButton2Click() {
  close();
}

void SearchWindow::SpeedButton1Click() {
  SearchRow = 0;
  NewSearch = true;
  SpeedButton4Click();
}

void SearchWindow::SpeedButton4Click() {
  const int field = RadioGroup1->itemIndex();
  // A text the code page can't hold is left as typed (it finds nothing below).
  if (field == 0 && Edit1->fitsCodePage()) {
    std::string padded = Edit1->text();
    if (padded.size() < 4) {
      padded.insert(0, 4 - padded.size(), '0');
      Edit1->setText(padded);
    }
  }

  platform::StringGrid* grid = Form1->StringGrid1;
  if (SearchRow >= StringCount) SearchRow = 0;
  const bool fromCursor = RadioGroup2->itemIndex() == 1;
  if (!fromCursor && NewSearch) SearchRow = 0;
  if (fromCursor) SearchRow = grid->row();
  NewSearch = false;

  const std::string s = Edit1->text();
  const bool whole = CheckBox1->isChecked();
  const bool caseSensitive = CheckBox2->isChecked();
  const deffile::TableData& table = grid->data();
  std::int32_t r = SearchRow + 1;
  bool found = false;
  // A character the code page lacks is in no cell: its "?" stand-in must not match one.
  if (!Edit1->fitsCodePage()) r = std::max(r, StringCount + 1);
  for (; r <= StringCount; ++r) {
    const bool match = field == 3
                           ? SearchMatches(table.text(r), s, field, whole, caseSensitive)
                           : SearchMatches(table.cell(field, r), s, field, whole, caseSensitive);
    if (match) {
      found = true;
      break;
    }
  }
  SearchRow = r;

  if (found)
    grid->setRow(SearchRow);
  else
    platform::showInformationBox("No matches found in the string table");
}
