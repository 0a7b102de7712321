/*
 * Builds a fixed-size tool window that is centred on its first showing only and afterwards keeps
 * its place.
 */
#include "forms/Unit2.h"

#include <QFont>

#include "platform/messagebox.h"

TfrmSearch* frmSearch = nullptr;
std::int32_t SearchRow = 0;
bool NewSearch = false;

TfrmSearch::TfrmSearch(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("frmSearch");
  setWindowTitle("Searching in string table");
  QFont f("Times New Roman");
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
  setFixedSize(336, 231);
}

void TfrmSearch::ShowOrBringToFront() {
  if (!shownBefore_) {
    shownBefore_ = true;
    platform::centreOnScreen(this);
  }
  // On a window already showing, show() changes nothing; raise() and activateWindow() bring it
  // forward.
  show();
  raise();
  activateWindow();
}
