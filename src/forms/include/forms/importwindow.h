// The import window: shows a second definition file so that rows of it can be copied into
// the open table.
#pragma once

#include <QDialog>
#include <QRect>
#include <cstdint>
#include <string>

namespace deffile {
class CodePage;
class ProgressDisplay;
}  // namespace deffile

namespace controls {
class Panel;
class SpeedButton;
}  // namespace controls

namespace models {
class TableModel;
class TableSelection;
}  // namespace models

class QTableView;

class ImportWindow : public QDialog {
  Q_OBJECT

 public:
  // Copies rows into `target` (at its current row `targetSelection`, which says whether the
  // current text changed), whose texts are in `codePage` as those of the file shown here.
  ImportWindow(const deffile::CodePage& codePage, models::TableModel& target,
               const models::TableSelection& targetSelection, QWidget* parent = nullptr);
  ~ImportWindow() override;

  // The rows shown, and which of them are chosen.
  const models::TableModel& rows() const { return *rows_; }
  models::TableSelection& rowSelection() const { return *rowSelection_; }

  // Loads `fileName` into the window's table, with its progress shown on `progress`, and then
  // shows the window modally (see showModal()).
  void importFrom(const std::string& fileName, deffile::ProgressDisplay& progress);

  // Shows the window modally (centred on the desktop the first time, later with the place and
  // size it had when it last closed); returns when it closes.
  int showModal();

  // The window's outer width and height, its frame included.
  int outerWidth() const;
  int outerHeight() const;

 public slots:
  // The target's entries are rows 1..count: only they take imported texts.
  void setEntryCount(std::int32_t count) { entryCount_ = count; }

 signals:
  // `copied` rows went into the target; `currentTextChanged`: among them the target's current
  // row, with a text other than it had.
  void rowsImported(std::int32_t copied, bool currentTextChanged);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  QMargins frame() const;
  void fitOuterSize(int width, int height);
  void copySelectedRows();
  void cancel();
  void placeButtons();

  QTableView* table;
  controls::Panel* buttonPanel;
  controls::SpeedButton* importButton;
  controls::SpeedButton* cancelButton;

  models::TableModel* rows_;
  models::TableSelection* rowSelection_;
  models::TableModel& target_;
  const models::TableSelection& targetSelection_;
  std::int32_t entryCount_ = 0;
  bool shownBefore_ = false;
  QRect lastGeometry_;
};
