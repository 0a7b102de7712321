// Where long operations report their progress: a panel with a gauge and a status text.
#pragma once

#include <string_view>

namespace deffile {

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void setPanelVisible(bool visible) = 0;
  virtual void setGauge(int percent) = 0;
  virtual void setStatus(std::string_view text) = 0;
  virtual void repaintStatus() = 0;
  virtual void repaintGauge() = 0;
};

// Shows nothing.
class NullProgress : public ProgressDisplay {
 public:
  void setPanelVisible(bool) override {}
  void setGauge(int) override {}
  void setStatus(std::string_view) override {}
  void repaintStatus() override {}
  void repaintGauge() override {}
};

}  // namespace deffile
