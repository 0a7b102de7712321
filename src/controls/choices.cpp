/*
 * Radio groups, check boxes and popup menu items whose onClick runs under guarded() when the user
 * makes a choice. Setting a state from code, with setItemIndex() or setChecked(), doesn't call
 * onClick. In a radio group, clicks and arrow keys both go through setItemIndex(), which keeps
 * index_, the check marks and the focus order in step. A menu item keeps its own checked_ and puts
 * it back after Qt has toggled the action.
 */
#include "controls/choices.h"

#include <QAction>
#include <QKeyEvent>
#include <QRadioButton>

#include "codepage.h"
#include "controls/application.h"

namespace controls {

// --- RadioGroup ------------------------------------------------------------------------------

namespace {
// Lets the arrow keys move the selection within a radio group.
class RadioKeys : public QObject {
 public:
  RadioKeys(RadioGroup* group, std::function<void(int)> move)
      : QObject(group), move_(std::move(move)) {}
  // Returning true keeps the key from the radio button, whose own arrow handling would otherwise
  // move the selection as well.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        move_(-1);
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
  return index >= 0 && index < itemCount() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

// Replaces all items and leaves none selected. The old buttons are deleted at once, so pointers
// got from button() are no longer valid.
void RadioGroup::setItems(const std::vector<std::string>& items) {
  for (auto* b : buttons_) delete b;
  buttons_.clear();
  index_ = -1;
  auto* keys = new RadioKeys(this, [this](int step) {
    if (buttons_.empty()) return;
    const int n = itemCount();
    // Adding n keeps the sum from going negative, so the ends wrap: of 3 items, up from 0 gives (0
    // - 1 + 3) % 3 = 2, and down from 2 gives 0. With nothing selected, either direction takes the
    // first item.
    const int next = index_ < 0 ? 0 : (index_ + step + n) % n;
    setItemIndex(next);
    buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
    guarded(onClick);
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(toQString(items[i]), this);
    // Built from the group's name as it is now, so the group has to be named before its items are
    // set.
    b->setObjectName(objectName() + QString::number(i));
    b->setAutoExclusive(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(keys);
    const int idx = static_cast<int>(i);
    connect(b, &QAbstractButton::clicked, this, [this, idx] {
      // Compared before setItemIndex() overwrites index_; clicking the item already selected
      // doesn't run onClick.
      const bool changed = idx != index_;
      setItemIndex(idx);
      buttons_[static_cast<std::size_t>(idx)]->setFocus(Qt::MouseFocusReason);
      if (changed) guarded(onClick);
    });
    b->show();
    buttons_.push_back(b);
  }
  layoutButtons();
}

void RadioGroup::setItemIndex(int index) {
  // An index out of range means no selection, which is stored as -1.
  if (index < -1 || index >= itemCount()) index = -1;
  index_ = index;
  for (int i = 0; i < itemCount(); ++i) {
    QRadioButton* b = buttons_[static_cast<std::size_t>(i)];
    b->setChecked(i == index);
    // Only the selected item is a stop in the focus order (the first when none is).
    const bool stop = i == index || (index < 0 && i == 0);
    b->setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
  }
}

void RadioGroup::focusInEvent(QFocusEvent* event) {
  QGroupBox::focusInEvent(event);
  // The group doesn't keep the focus but hands it to the selected item, or to the first; with no
  // items, button() gives null.
  if (QRadioButton* b = button(index_ < 0 ? 0 : index_)) b->setFocus(event->reason());
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  layoutButtons();
}

void RadioGroup::layoutButtons() {
  if (buttons_.empty()) return;
  // The items share the height below the caption evenly, one column.
  const int fh = fontMetrics().height();
  const int n = itemCount();
  const int avail = height() - fh - 5;
  // A height of 100 with a 15 pixel font leaves 80 for 3 items: 26 each, with half of the 2 left
  // over added on top, so they start at 17, 43 and 69. The minimum of 1 covers a group too low for
  // its items.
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

bool CheckBox::hitButton(const QPoint& pos) const {
  // The whole widget takes the click, also the empty space beside the caption.
  return rect().contains(pos);
}

// --- PopupMenu -------------------------------------------------------------------------------

MenuItem::MenuItem(QAction* action, QObject* parent) : QObject(parent), action_(action) {
  // Being checkable, the action is toggled by Qt before triggered arrives, hence the reset to
  // checked_ in the handler below.
  action_->setCheckable(true);
  connect(action_, &QAction::triggered, this, [this] {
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
  // Takes the same path as a choice made in the menu, reset of the check mark included.
  action_->trigger();
}

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent) {
  setLayoutDirection(Qt::LeftToRight);  // a window of its own, with the program's words
}

MenuItem* PopupMenu::addItem(const QString& name, const std::string& caption, bool checked) {
  QAction* action = addAction(toQString(caption));
  action->setObjectName(name);
  // The menu is the parent and deletes the item, so the returned pointer lasts as long as the menu
  // and is not the caller's to delete.
  auto* item = new MenuItem(action, this);
  item->setObjectName(name);
  item->setChecked(checked);
  items_.push_back(item);
  return item;
}

}  // namespace controls
