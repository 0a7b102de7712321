/*
 * Paints a percentage gauge and a status bar of text panels, both directly with QPainter and
 * without child widgets. Setters store the new state and request a repaint, and paintEvent() draws
 * from that state alone. In the status bar, panelRect() is the one source of panel geometry, used
 * for painting as well as for repainting a single changed panel. Texts are kept as QString; the
 * std::string methods convert on the way in and out.
 */
#include "controls/statusbar.h"

#include <qdrawutil.h>

#include <QPainter>
#include <stdexcept>

#include "accessible.h"
#include "codepage.h"

namespace controls {

// --- Gauge -----------------------------------------------------------------------------------

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel: nothing behind it is drawn
}

void Gauge::setProgress(int value) {
  // Out-of-range values are pulled to the nearest end, so 130 is stored as 100, and paintEvent()
  // can rely on a fill no wider than the gauge.
  value = std::clamp(value, 0, 100);
  if (value == progress_) return;
  progress_ = value;
  update();
}

QString Gauge::text() const {
  return QString::asprintf("%d%%", progress_);
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  p.fillRect(outer, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  // Integer division rounds down: a gauge 200 pixels wide has an inner width of 198, so 50 percent
  // fills 99 pixels and 100 percent fills all 198.
  const int fill = inner.width() * progress_ / 100;
  const QRect filled(inner.left(), inner.top(), fill, inner.height());
  const QColor navy(0, 0, 128);
  p.fillRect(filled, navy);
  // The percentage: navy over the white part, white over the navy part.
  const QString t = text();
  p.save();
  p.setClipRect(inner);
  p.setPen(navy);
  p.drawText(inner, Qt::AlignCenter, t);
  // Both passes lay the text out in the same rectangle, so the glyphs coincide and only the clip
  // decides the colour. Centring the second pass in the filled part would shift its letters.
  p.setClipRect(filled);
  p.setPen(Qt::white);
  p.drawText(inner, Qt::AlignCenter, t);
  p.restore();
}

// --- StatusBar -------------------------------------------------------------------------------

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel: nothing behind it is drawn
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

const StatusBar::PanelData& StatusBar::at(int index) const {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
  if (index < 0 || index >= panelCount()) throw std::out_of_range("List index out of bounds");
  return panels_[static_cast<std::size_t>(index)];
}

StatusBar::PanelData& StatusBar::at(int index) {
  if (index < 0 || index >= panelCount()) throw std::out_of_range("List index out of bounds");
  return panels_[static_cast<std::size_t>(index)];
}

int StatusBar::addPanel(int width, Qt::Alignment alignment, const std::string& text) {
  panels_.push_back({width, alignment, toQString(text)});
  // The whole bar is repainted because the panel that was last until now falls back from the
  // remaining space to its own width.
  update();
  return panelCount() - 1;
}

int StatusBar::panelWidth(int index) const {
  return at(index).width;
}

void StatusBar::setPanelWidth(int index, int width) {
  at(index).width = width;
  update();
}

Qt::Alignment StatusBar::panelAlignment(int index) const {
  return at(index).alignment;
}

std::string StatusBar::panelText(int index) const {
  return fromQString(at(index).text);
}

void StatusBar::setPanelText(int index, const std::string& bytes) {
  setPanelDisplayText(index, toQString(bytes));
}

QString StatusBar::panelDisplayText(int index) const {
  return at(index).text;
}

void StatusBar::setPanelDisplayText(int index, const QString& text) {
  PanelData& panel = at(index);
  // An unchanged text causes neither a repaint nor an accessibility notice, so callers may set the
  // same text repeatedly.
  if (panel.text == text) return;
  panel.text = text;
  update(panelRect(index));
  accessible::statusPanelChanged(this, index);
}

void StatusBar::setHint(const std::string& bytes) {
  setToolTip(toQString(bytes));
  setAccessibleName(toolTip());
}

QRect StatusBar::panelRect(int index) const {
  // Called for its range check alone, as the accesses below are unchecked.
  at(index);
  int x = 0;
  for (int i = 0; i < index; ++i) x += std::max(0, panels_[static_cast<std::size_t>(i)].width);
  // With widths 100, 50 and 80 in a bar 300 wide, panel 1 starts at 100 and is 48 wide after the
  // gap of 2; the last starts at 150 and gets 148, whatever its own width.
  int w = std::max(0, panels_[static_cast<std::size_t>(index)].width);
  if (index == panelCount() - 1) w = std::max(0, width() - x);  // the last takes the rest
  return QRect(x, 2, std::max(0, w - 2), height() - 2);
}

QSize StatusBar::sizeHint() const {
  return QSize(200, fontMetrics().height() + 6);
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < panelCount(); ++i) {
    const QRect r = panelRect(i);
    // Panels of width 2 or less have nothing left after the gap.
    if (r.width() <= 0) continue;
    qDrawShadePanel(&p, r, palette(), true, 1);
    const PanelData& panel = panels_[static_cast<std::size_t>(i)];
    p.save();
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    p.drawText(r.adjusted(3, 1, -3, -1), int(panel.alignment | Qt::AlignVCenter), panel.text);
    p.restore();
  }
  if (window() && !window()->isMaximized()) {
    // The size grip's three ridges in the bottom-right corner.
    const int s = height() - 2;
    const QPoint br = rect().bottomRight();
    for (int k = 0; k < 3; ++k) {
      const int d = 4 + k * 4;
      // The ridges reach 4, 8 and 12 pixels from the corner; a bar 12 high has s = 10 and so shows
      // just the first two.
      if (d > s) break;
      p.setPen(palette().color(QPalette::Light));
      p.drawLine(br.x() - d, br.y(), br.x(), br.y() - d);
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(br.x() - d + 1, br.y(), br.x(), br.y() - d + 1);
    }
  }
}

}  // namespace controls
