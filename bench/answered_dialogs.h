// The editor's file dialogs answered without showing one, for timing the commands behind them.
#pragma once

#include <optional>
#include <string>

#include "controls/filedialogs.h"

namespace benchsupport {

// Each dialog gives `path` as a native dialog would (empty: cancelled).
class AnsweredDialogs : public controls::FileChooser {
 public:
  std::string path;

  std::optional<controls::FileChoice> choose(const controls::FileDialog&, QWidget*) override {
    if (path.empty()) return std::nullopt;
    return controls::FileChoice{path, false};
  }
};

}  // namespace benchsupport
