// The import window: shows a second definition file so that rows of it can be copied into
// the open table.
#pragma once

#include <QDialog>

namespace platform {
class StringGrid;
}

class TfrmImport : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmImport(QWidget* parent = nullptr);

  // Shows the window modally; returns when it closes.
  int ShowModal();

  platform::StringGrid* sgImport;
};

extern TfrmImport* frmImport;
