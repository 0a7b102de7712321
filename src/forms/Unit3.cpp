/*
 * Builds a frameless black dialog of fixed size, centred again each time before its modal loop
 * runs.
 */
#include "forms/Unit3.h"

#include "platform/messagebox.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("Form3");
  setStyleSheet("TForm3 { background: black; }");
  setFixedSize(635, 403);
}

int TForm3::ShowModal() {
  platform::centreOnScreen(this);
  return exec();
}
