// What a window shows of its state: the status bar along its bottom edge and the gauge of a
// running task. Texts are bytes in the code page.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace controls {

// A horizontal bar for 0..100: navy filling from the left on white, a single-line border,
// and the value as "%d%%" written in its middle.
class Gauge : public QWidget {
  Q_OBJECT

 public:
  explicit Gauge(QWidget* parent = nullptr);
  int progress() const { return progress_; }
  // Values outside 0..100 are kept at the nearer end.
  void setProgress(int value);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int progress_ = 0;
};

// The status bar at the bottom of a window: panels side by side, each with a width, an
// alignment and a text; the last panel takes what is left.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  int addPanel(int width, Qt::Alignment alignment, const std::string& text = {});
  int panelCount() const { return static_cast<int>(panels_.size()); }
  int panelWidth(int index) const;
  void setPanelWidth(int index, int width);
  Qt::Alignment panelAlignment(int index) const;
  std::string panelText(int index) const;
  void setPanelText(int index, const std::string& bytes);
  // A panel's text as shown, for texts that are no code-page bytes (the clock's, in the
  // locale's own script).
  QString panelDisplayText(int index) const;
  void setPanelDisplayText(int index, const QString& text);
  // Where panel `index` is drawn, in the bar's coordinates.
  QRect panelRect(int index) const;
  // The hint, shown as the tooltip; it names the bar for screen readers too.
  void setHint(const std::string& bytes);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct PanelData {
    int width;
    Qt::Alignment alignment;
    QString text;
  };
  const PanelData& at(int index) const;
  PanelData& at(int index);
  std::vector<PanelData> panels_;
};

}  // namespace controls
