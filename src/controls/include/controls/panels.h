// Panels that hold other controls, and static labels. Captions are bytes in the code page.
#pragma once

#include <QFrame>
#include <QLabel>
#include <string>

namespace controls {

// A container panel with an outer bevel.
class Panel : public QFrame {
  Q_OBJECT

 public:
  enum class BevelStyle { None, Raised, Lowered };
  explicit Panel(QWidget* parent = nullptr, BevelStyle bevel = BevelStyle::Raised);
  void setBevel(BevelStyle bevel);
  BevelStyle bevel() const { return bevel_; }

 private:
  BevelStyle bevel_ = BevelStyle::Raised;
};

// A static text sized to its caption.
class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr);
  void setCaption(const std::string& bytes);
  std::string caption() const;
};

}  // namespace controls
