// The import window: shows a second definition file so that rows of it can be copied into
// the open table.
#pragma once

#include <QDialog>
#include <QRect>

namespace deffile {
class CodePage;
}

namespace platform {
class Panel;
class SpeedButton;
class StringGrid;
}  // namespace platform

class MainWindow;

class ImportWindow : public QDialog {
  Q_OBJECT

 public:
  // Copies rows into the table of `main`; the texts of both are in `codePage`.
  ImportWindow(const deffile::CodePage& codePage, MainWindow& main, QWidget* parent = nullptr);

  // Shows the window modally (centred on the desktop the first time, later with the place and
  // size it had when it last closed); returns when it closes.
  int showModal();

  platform::StringGrid* table;
  platform::Panel* buttonPanel;
  platform::SpeedButton* importButton;
  platform::SpeedButton* cancelButton;

  void copySelectedRows();
  void cancel();
  void placeButtons();

  // The window's outer width and height, its frame included.
  int outerWidth() const;
  int outerHeight() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  QMargins frame() const;
  void fitOuterSize(int width, int height);

  MainWindow& main_;
  bool shownBefore_ = false;
  QRect lastGeometry_;
};
