/*
 * Two thin Qt wrappers: a frame that maps BevelStyle to a QFrame style, and a plain-text label
 * that converts its captions between byte strings and QString.
 */
#include "controls/panels.h"

#include "codepage.h"

namespace controls {

// --- Panel -----------------------------------------------------------------------------------

Panel::Panel(QWidget* parent, BevelStyle bevel) : QFrame(parent) {
  setAutoFillBackground(true);
  setBevel(bevel);
}

void Panel::setBevel(BevelStyle bevel) {
  bevel_ = bevel;
  switch (bevel) {
    case BevelStyle::None:
      setFrameStyle(QFrame::NoFrame);
      break;
    case BevelStyle::Raised:
      setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case BevelStyle::Lowered:
      setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
  // The frame style leaves the line width alone, so it is set here for both bevels; under NoFrame
  // it draws nothing.
  setLineWidth(1);
}

// --- Label -----------------------------------------------------------------------------------

Label::Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void Label::setCaption(const std::string& bytes) {
  // The label resizes to each new caption, so a layout made for the old size may no longer fit.
  setText(toQString(bytes));
  adjustSize();
}

std::string Label::caption() const {
  return fromQString(text());
}

}  // namespace controls
