// Flat picture buttons and bevels: the tool bars' buttons and the spacers and frames between
// them. Captions and hints are bytes in the code page (see codepage.h).
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace controls {

// A flat button with a picture and an optional caption. Its frame shows only while the mouse
// is over it, it is pressed or it has the keyboard focus. It takes no keyboard focus unless a
// window gives it a focus policy (Tab, never a click: a click leaves the focus where it was);
// with the focus, Space, Return and Enter press it. Screen readers name it by its caption, or
// by its hint when it has none.
class SpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SpeedButton(QWidget* parent = nullptr);

  // The picture from a resource or file path. A missing picture shows nothing.
  void setPicture(const QString& path);
  const QPixmap& picture() const { return picture_; }
  bool hasPicture() const { return !picture_.isNull(); }
  // The picture's distance from the left edge; -1 (the default) centres it.
  void setPictureLeft(int px);
  int pictureLeft() const { return pictureLeft_; }
  // Caption in bytes; shown right of the picture, the two centred together.
  void setCaption(const std::string& bytes);
  std::string caption() const;
  // The hint: shown as the tooltip.
  void setHint(const std::string& bytes);
  std::string hint() const;

  QSize sizeHint() const override;

  // A user's click, or click() from the program while the button is enabled.
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void updateAccessibleName();
  QPixmap picture_;
  int pictureLeft_ = -1;
  bool hover_ = false;
};

// A bevel: an empty spacer, or a lowered frame drawn around an area.
class Bevel : public QWidget {
  Q_OBJECT

 public:
  enum class Shape { Spacer, Frame };
  explicit Bevel(QWidget* parent = nullptr, Shape shape = Shape::Spacer);
  void setShape(Shape shape);
  Shape shape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
};

}  // namespace controls
