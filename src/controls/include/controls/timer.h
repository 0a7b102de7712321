// A timer whose event runs through controls::guarded.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace controls {

class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr, int intervalMs = 1000, bool enabled = true);
  int interval() const { return timer_.interval(); }
  void setInterval(int ms);
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  std::function<void()> onTimer;

 private:
  QTimer timer_;
  // enabled() answers from this flag, not from timer_, so code that starts or stops timer_ must
  // keep the two in step.
  bool enabled_ = false;
};

}  // namespace controls
