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

class TableModel : public QAbstractTableModel, public deffile::StringTable {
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
  const deffile::TableData& data() const override { return data_; }
  // Raises "Grid index out of range" for a cell outside the table.
  void setCell(int col, int row, std::string_view value) override;
  // A row count of 1 (or less, which is taken as 1) ends the title row for good.
  void setRowCount(int count) override;
  void adopt(deffile::TableData&& fresh) override;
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
  // rowCount() without a parent counts the table's rows, the title row included (as every
  // deffile::StringTable does); with one, the model's rows.
  using deffile::StringTable::rowCount;
  int rowCount(const QModelIndex& parent) const override;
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
  void cellWritten(int col, int row);
  bool holds(const QModelIndex& index) const;  // a valid index of this model, of a cell

  const deffile::CodePage& codePage_;
  deffile::TableData data_;
  int titleRows_ = 1;
};

}  // namespace models
