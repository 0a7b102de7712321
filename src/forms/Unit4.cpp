/*
 * Builds a resizable dialog filled by one grid, which selects whole rows, ranges included, and
 * takes no editing; ShowModal() blocks until the dialog closes.
 */
#include "forms/Unit4.h"

#include <QFont>
#include <QVBoxLayout>

#include "platform/messagebox.h"
#include "platform/stringgrid.h"

TfrmImport* frmImport = nullptr;

TfrmImport::TfrmImport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmImport");
  setWindowTitle("Import strings");
  QFont f("Times New Roman");
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
  resize(586, 381);
  setMinimumSize(400, 200);

  sgImport = new platform::StringGrid(this);
  sgImport->setObjectName("sgImport");
  sgImport->setFixedCols(0);
  sgImport->setRowCount(5);
  sgImport->setDefaultRowHeight(17);
  // The widths add up to 541 pixels, 45 less than the dialog's initial 586.
  const int widths[] = {64, 64, 64, 349};
  for (int c = 0; c < 4; ++c) sgImport->setColWidth(c, widths[c]);
  sgImport->setRowSelect(true);
  sgImport->setRangeSelect(true);
  sgImport->setEditingEnabled(false);

  auto* layout = new QVBoxLayout(this);
  // With no margins, the grid reaches the dialog's edges and follows its resizing.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sgImport);
}

int TfrmImport::ShowModal() {
  return exec();
}
