/*
 * Two self-painted widgets: a flat button with a picture, a caption or both, and a bevel that
 * draws a sunken frame or just takes up space. The button's setters store a value and ask for a
 * repaint, and paintEvent() works out the layout anew each time from the picture, the caption and
 * the pressed, hover and focus state. A click runs onClick under guarded(), so what it throws is
 * reported and does not reach Qt's event loop.
 */
#include "controls/buttons.h"

#include <qdrawutil.h>

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

#include "codepage.h"
#include "controls/application.h"
#include "controls/inputmethod.h"

namespace controls {

// --- SpeedButton -----------------------------------------------------------------------------

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
  // A click then leaves the focus in the field the user is working in.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // A command acts on what the user typed: an input method's composition is committed first.
  connect(this, &QAbstractButton::clicked, this, [this] {
    guarded([this] {
      commitComposition();
      if (onClick) onClick();
    });
  });
}

void SpeedButton::setPicture(const QString& path) {
  picture_ = QPixmap(path);  // stays null when the picture is missing
  update();
}

// A negative value centres the picture and caption together; 0 or more fixes their left edge.
void SpeedButton::setPictureLeft(int px) {
  pictureLeft_ = px;
  update();
}

void SpeedButton::setCaption(const std::string& bytes) {
  setText(toQString(bytes));
  updateAccessibleName();
  update();
}

std::string SpeedButton::caption() const {
  return fromQString(text());
}

void SpeedButton::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
  updateAccessibleName();
}

void SpeedButton::updateAccessibleName() {
  // A picture alone says nothing to a screen reader: the hint speaks for it.
  setAccessibleName(text().isEmpty() ? toolTip() : text());
}

std::string SpeedButton::hint() const {
  return fromQString(toolTip());
}

// Without a picture, a caption 40 pixels wide gives 23 + 40 + 8 = 71 by 22.
QSize SpeedButton::sizeHint() const {
  QSize s =
      picture_.isNull() ? QSize(23, 22) : picture_.deviceIndependentSize().toSize() + QSize(8, 8);
  if (!text().isEmpty()) s.rwidth() += fontMetrics().horizontalAdvance(text()) + 8;
  return s;
}

void SpeedButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries the keypad modifier, which must not count as a held key.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);  // Space presses it
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const bool down = isDown();
  const bool focus = hasFocus();
  if (isEnabled() && (down || hover_ || focus)) qDrawShadePanel(&p, r, palette(), down, 1);
  if (focus) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = r.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
  }

  QPixmap pic = picture_;
  if (!pic.isNull() && !isEnabled()) {
    QStyleOption opt;
    opt.initFrom(this);
    pic = style()->generatedIconPixmap(QIcon::Disabled, picture_, &opt);
  }
  const QSize picSize = pic.isNull() ? QSize(0, 0) : pic.deviceIndependentSize().toSize();
  const QString cap = text();
  const int spacing = (!cap.isEmpty() && !pic.isNull()) ? 4 : 0;
  const int textW = cap.isEmpty() ? 0 : fontMetrics().horizontalAdvance(cap);
  const int totalW = picSize.width() + spacing + textW;
  // In a button 100 wide, a picture of 16 and a caption of 40 make 16 + 4 + 40 = 60, so the
  // picture starts at 20 and the caption at 40.
  int x = pictureLeft_ >= 0 ? pictureLeft_ : (r.width() - totalW) / 2;
  // A pressed button moves its contents one pixel right and down.
  const int shift = down ? 1 : 0;
  if (!pic.isNull()) {
    p.drawPixmap(x + shift, (r.height() - picSize.height()) / 2 + shift, pic);
    x += picSize.width() + spacing;
  }
  if (!cap.isEmpty()) {
    QRect tr(x + shift, shift, textW + 1, r.height());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, cap);
  }
}

// --- Bevel -----------------------------------------------------------------------------------

Bevel::Bevel(QWidget* parent, Shape shape) : QWidget(parent), shape_(shape) {
  // Clicks go through to whatever lies beneath the bevel.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::setShape(Shape shape) {
  shape_ = shape;
  update();
}

void Bevel::paintEvent(QPaintEvent*) {
  if (shape_ == Shape::Spacer) return;
  QPainter p(this);
  // A lowered frame: dark outer line, light inner line.
  QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(palette().color(QPalette::Dark));
  // An outline of width w covers w + 1 pixels. In a bevel 10 wide the dark one covers 0 to 8 and
  // the light one 1 to 9, so both stay inside.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(r.adjusted(1, 1, 0, 0));
}

}  // namespace controls
