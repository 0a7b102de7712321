// The string table as an item model: the rows and columns of a deffile::TableData, shown and
// edited through the code page the model is given. The cells stay bytes; only what a view asks
// for is converted. The table's first row holds the column titles, which the model gives as its
// horizontal header, until a row count of 1 turns it into an ordinary row for good. The model
// has no widget: the windows share it, and their grids are views of it.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "deffile/stringtable.h"

namespace deffile {
class CodePage;
}

namespace models {

// A table's texts through the code page they are in: every byte string shows as a text that
// converts back to it (see deffile/codepage.h).
QString toQString(std::string_view bytes, const deffile::CodePage& codePage);
// A character the code page lacks becomes "?"; `exact`, when given, tells whether every
// character was in the code page.
std::string fromQString(const QString& text, const deffile::CodePage& codePage,
                        bool* exact = nullptr);

// Qt's interface is the model's own: rowCount() and data() mean what they mean to every item
// view. What loads, saves and the windows' table logic use is table(), the same cells as a
// deffile::StringTable in the table's own rows; every change made through it reaches the views
// as the model's signals.
class TableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The display text of a cell (and so a screen reader's name for it) is at most this many
  // bytes of it, followed by an ellipsis where it was cut: a table may hold texts of megabytes,
  // and a view asks for the texts of every row it shows.
  static constexpr std::size_t kDisplayBytes = 4096;

  // Two rows: the (empty) title row and one entry. `codePage` outlives the model.
  explicit TableModel(const deffile::CodePage& codePage, QObject* parent = nullptr);
  ~TableModel() override;

  const deffile::CodePage& codePage() const { return codePage_; }

  // --- The table (rows as the table counts them, the title row being row 0) ----------------
  // Its rowCount() counts the title row while there is one; setCell() raises "Grid index out
  // of range" for a cell outside the table; setRowCount() of 1 (or less, which is taken as 1)
  // ends the title row for good.
  deffile::StringTable& table() { return table_; }
  const deffile::StringTable& table() const { return table_; }
  const deffile::TableData& tableData() const { return data_; }
  // Sets the text of `row` to that of `fromRow` of `from`, sharing its bytes where they are a
  // loaded text (see deffile::TableData::shareText()).
  void shareText(int row, const deffile::TableData& from, int fromRow);
  // The same for rows first..last from the same rows of `from`, reported as one change.
  void shareTexts(int first, int last, const deffile::TableData& from);
  // A cell as it shows: its bytes through the code page; of a text, at most the first
  // `maxBytes` of them (whole characters).
  QString displayText(int col, int row,
                      std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const;

  // 1 while row 0 holds the titles, 0 once the row count has reached 1.
  int titleRows() const { return titleRows_; }
  // The table row of an index of this model (-1 for an invalid one), and back; an index is
  // invalid for a row outside the model (the title row among them).
  int tableRow(const QModelIndex& index) const {
    return index.isValid() ? index.row() + titleRows_ : -1;
  }
  QModelIndex cellIndex(int col, int row) const { return index(row - titleRows_, col); }

  // --- QAbstractItemModel: the rows under the title row ----------------------------------
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // DisplayRole: displayText() cut at kDisplayBytes; EditRole: the whole text;
  // TextAlignmentRole: a right-to-left text from the right edge, so that its start shows.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Writes EditRole through the code page.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The titles across, while there is a title row.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  // The model's cells as a deffile::StringTable: reads its data, writes through it.
  class Table final : public deffile::StringTable {
   public:
    explicit Table(TableModel& model) : model_(model) {}
    const deffile::TableData& data() const override { return model_.data_; }
    void setCell(int col, int row, std::string_view value) override {
      model_.writeCell(col, row, value);
    }
    void setRowCount(int count) override { model_.resizeTable(count); }
    void adopt(deffile::TableData&& fresh) override { model_.adoptTable(std::move(fresh)); }

   private:
    TableModel& model_;
  };

  // What table() does, in the table's rows.
  void writeCell(int col, int row, std::string_view value);
  void resizeTable(int count);
  void adoptTable(deffile::TableData&& fresh);
  void cellWritten(int col, int row);
  bool holds(const QModelIndex& index) const;  // a valid index of this model, of a cell

  const deffile::CodePage& codePage_;
  deffile::TableData data_;
  int titleRows_ = 1;
  Table table_{*this};
};

}  // namespace models
