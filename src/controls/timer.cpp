/*
 * Runs a callback at each QTimer timeout, keeping the wanted state in enabled_.
 */
#include "controls/timer.h"

#include "controls/application.h"

namespace controls {

Timer::Timer(QObject* parent, int intervalMs, bool enabled) : QObject(parent) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { guarded(onTimer); });
  setEnabled(enabled);
}

void Timer::setInterval(int ms) {
  timer_.setInterval(ms);
  if (enabled_) timer_.start();
}

void Timer::setEnabled(bool on) {
  enabled_ = on;
  // Qt would fire an interval of 0 at every event loop pass.
  if (on && timer_.interval() > 0)
    timer_.start();
  else
    timer_.stop();
}

}  // namespace controls
