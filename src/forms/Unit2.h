// The search window: a modeless tool window that finds rows of the main table.
#pragma once

#include <QWidget>
#include <cstdint>

class TfrmSearch : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmSearch(QWidget* parent = nullptr);

  // Shows the window (centred on the desktop the first time, later where it was when it was
  // hidden) or, if it is showing already, brings it to the front.
  void ShowOrBringToFront();

 private:
  bool shownBefore_ = false;
};

extern TfrmSearch* frmSearch;

// Row at which the last search stopped, and whether "New Search" was pressed.
extern std::int32_t SearchRow;
extern bool NewSearch;
