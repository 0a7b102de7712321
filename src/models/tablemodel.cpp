/*
 * Shows a table of code-page byte strings to Qt views, converting to Unicode on reading and back
 * on editing. Table rows include the title row, while model rows start below it, so a write is
 * announced either as a header change or as a cell change. Row count changes run between Qt's
 * begin and end calls, because rowCount() reads the live table.
 */
#include "models/tablemodel.h"

#include <algorithm>
#include <utility>

#include "deffile/codepage.h"

namespace models {

QString toQString(std::string_view bytes, const deffile::CodePage& codePage) {
  // At most two UTF-16 units a byte (a stand-in takes two).
  QString out(static_cast<qsizetype>(2 * bytes.size()), Qt::Uninitialized);
  // The buffer starts uninitialized, so only the units written may stay: 3 bytes reserve 6 units,
  // and if 3 are written the rest is cut off.
  const std::size_t units = codePage.writeUtf16(reinterpret_cast<char16_t*>(out.data()), bytes);
  out.truncate(static_cast<qsizetype>(units));
  return out;
}

std::string fromQString(const QString& text, const deffile::CodePage& codePage, bool* exact) {
  return codePage.fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())),
                            exact);
}

TableModel::TableModel(const deffile::CodePage& codePage, QObject* parent)
    : QAbstractTableModel(parent), codePage_(codePage) {
  data_.setRowCount(2);
}

TableModel::~TableModel() = default;

// --- The table ------------------------------------------------------------------------------

void TableModel::writeCell(int col, int row, std::string_view value) {
  data_.setCell(col, row, value);
  cellWritten(col, row);
}

void TableModel::shareText(int row, const deffile::TableData& from, int fromRow) {
  data_.shareText(row, from, fromRow);
  cellWritten(deffile::kColText, row);
}

// Row numbers are the same in both tables, and the range is announced once, not row by row. With
// one title row, rows 0 to 5 give a header signal, then dataChanged for table rows 1 to 5.
void TableModel::shareTexts(int first, int last, const deffile::TableData& from) {
  if (first > last) return;
  for (int r = first; r <= last; ++r) data_.shareText(r, from, r);
  if (last < titleRows_) {
    emit headerDataChanged(Qt::Horizontal, deffile::kColText, deffile::kColText);
    return;
  }
  if (first < titleRows_) {
    emit headerDataChanged(Qt::Horizontal, deffile::kColText, deffile::kColText);
    first = titleRows_;
  }
  emit dataChanged(cellIndex(deffile::kColText, first), cellIndex(deffile::kColText, last),
                   {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole});
}

// A title row has no model index, so views learn of it through the header. Alignment is among the
// roles because it follows the text's direction.
void TableModel::cellWritten(int col, int row) {
  if (row < titleRows_) {
    emit headerDataChanged(Qt::Horizontal, col, col);
  } else {
    const QModelIndex at = cellIndex(col, row);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole});
  }
}

void TableModel::resizeTable(int count) {
  count = std::max(1, count);
  const int old = data_.rowCount();
  if (count == old) return;
  if (count <= titleRows_) {
    // The title row becomes the only ordinary row: every row of the model changes.
    beginResetModel();
    data_.setRowCount(count);
    titleRows_ = 0;
    endResetModel();
  } else if (count > old) {
    // With one title row, growing from 2 to 5 rows inserts model rows 1 to 3. The begin call comes
    // first because TableSelection::remember() reads the old rows on its signal.
    beginInsertRows({}, old - titleRows_, count - titleRows_ - 1);
    data_.setRowCount(count);
    endInsertRows();
  } else {
    beginRemoveRows({}, count - titleRows_, old - titleRows_ - 1);
    data_.setRowCount(count);
    endRemoveRows();
  }
}

// The swap leaves the old table in `fresh`. Afterwards at least one row lies below the titles, the
// title row being given up if need be; TableSelection::restore() relies on that.
void TableModel::adoptTable(deffile::TableData&& fresh) {
  beginResetModel();
  data_.swap(fresh);
  if (data_.rowCount() < 1) data_.setRowCount(1);
  if (data_.rowCount() <= titleRows_) titleRows_ = 0;
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, deffile::kColumnCount - 1);
}

QString TableModel::displayText(int col, int row, std::size_t maxBytes) const {
  if (col != deffile::kColText) return toQString(data_.cell(col, row), codePage_);
  std::string_view bytes = data_.text(row);
  if (bytes.size() > maxBytes) {
    // Whole characters only: a pair of a double-byte code page is not cut in two.
    std::size_t whole = maxBytes;
    if (codePage_.isDoubleByte()) {
      whole = 0;
      // One byte past the limit is scanned so that a pair straddling it is seen whole and dropped.
      // With a limit of 4 and a single byte followed by two pairs, the characters end at 1, 3 and
      // 5, so 3 bytes are kept.
      codePage_.forEachCharacter(
          bytes.substr(0, maxBytes + 1), [&](char32_t, std::string_view piece) {
            const auto end = static_cast<std::size_t>(piece.data() + piece.size() - bytes.data());
            if (end <= maxBytes) whole = end;
          });
    }
    bytes = bytes.substr(0, whole);
  }
  return toQString(bytes, codePage_);
}

// --- QAbstractItemModel ---------------------------------------------------------------------

bool TableModel::holds(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.row() < rowCount(QModelIndex()) &&
         index.column() < deffile::kColumnCount;
}

int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : data_.rowCount() - titleRows_;
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : deffile::kColumnCount;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!holds(index)) return {};
  const int col = index.column();
  const int row = tableRow(index);
  switch (role) {
    case Qt::DisplayRole: {
      QString shown = displayText(col, row, kDisplayBytes);
      // The same test as the cut in displayText(), so the mark appears exactly when bytes were
      // left out.
      if (col == deffile::kColText && data_.text(row).size() > kDisplayBytes)
        shown += QChar(0x2026);
      return shown;
    }
    case Qt::EditRole:
      // An editor must not get the text cut for display, or setData() would write the short form
      // back.
      return displayText(col, row);
    case Qt::TextAlignmentRole: {
      const bool rightToLeft = displayText(col, row, kDisplayBytes).isRightToLeft();
      return QVariant::fromValue(Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return {};
  }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !holds(index)) return false;
  // writeCell() also emits the change signal, so none is needed here.
  writeCell(index.column(), tableRow(index), fromQString(value.toString(), codePage_));
  return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  if (!holds(index)) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || titleRows_ == 0 || section < 0 ||
      section >= deffile::kColumnCount)
    return {};
  return toQString(data_.cell(section, 0), codePage_);
}

}  // namespace models
