// Choices: radio groups, check boxes and popup menus with check-mark items. Captions are bytes
// in the code page; events are std::function members raised through controls::guarded.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QRadioButton;

namespace controls {

// A captioned group of radio buttons, one selected. The group is one stop in the focus
// order; the arrow keys move the selection inside it.
class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit RadioGroup(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
  void setItems(const std::vector<std::string>& items);
  int itemCount() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* button(int index) const;
  // The selected item, -1 for none. Setting it from the program raises nothing.
  int itemIndex() const { return index_; }
  void setItemIndex(int index);

  // The user picked an item (mouse or keyboard).
  std::function<void()> onClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void layoutButtons();
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};

class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit CheckBox(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
  // The user toggled the box.
  std::function<void()> onClick;

 protected:
  // The whole box takes a click, not only its mark and caption.
  bool hitButton(const QPoint& pos) const override;
};

// One item of a popup menu. Its check mark changes only when the program sets it, as the
// item's click handler is expected to do.
class MenuItem : public QObject {
  Q_OBJECT

 public:
  MenuItem(QAction* action, QObject* parent);
  QAction* action() const { return action_; }
  bool checked() const { return checked_; }
  void setChecked(bool on);
  std::string caption() const;
  // Runs the item as if the user had chosen it.
  void click();

  std::function<void()> onClick;

 private:
  QAction* action_;
  bool checked_ = false;
};

class PopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit PopupMenu(QWidget* parent = nullptr);
  // Adds an item that shows a check mark; its objectName is `name`.
  MenuItem* addItem(const QString& name, const std::string& caption, bool checked);
  const std::vector<MenuItem*>& items() const { return items_; }

 private:
  std::vector<MenuItem*> items_;
};

}  // namespace controls
