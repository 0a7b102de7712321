// The splash and About window: a borderless picture window shown modally.
#pragma once

#include <QDialog>

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

  // Shows the window modally; returns when it closes.
  int ShowModal();
};

extern TForm3* Form3;
