// The table model on its own: Qt's model tester watches it through a load, edits, new row
// counts and texts taken over from another table; and what its views and screen readers are
// told of it.
#include "models/tablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/progress.h"

using models::TableModel;

namespace {

// Entries 1..count with identifier 100 + i and text prefix + i, saved at `path`.
void saveEntries(const QString& path, int count, const std::string& prefix) {
  deffile::MemoryTable table(count + 1);
  for (int r = 1; r <= count; ++r) {
    table.setCell(1, r, std::to_string(100 + r));
    table.setCell(3, r, prefix + std::to_string(r));
  }
  deffile::NullProgress progress;
  deffile::saveToFile(path.toStdString(), table, count, progress);
}

QString shown(const TableModel& model, int col, int row) {
  return model.data(model.cellIndex(col, row)).toString();
}

}  // namespace

class TableModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  // Whatever the tester or the model warns of is a failure.
  void init() { QTest::failOnWarning(QRegularExpression(".*")); }

  // Each change a table goes through, with the tester checking every signal and answer.
  void passesTheModelTester() {
    TableModel model(cp1252_);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(QModelIndex()), 1);  // the title row is the header
    QCOMPARE(model.columnCount(), 4);

    // A load: the titles across, the entries under them.
    const QString file = dir_.filePath("five.def");
    saveEntries(file, 5, "text ");
    deffile::NullProgress progress;
    deffile::loadDefFile(file.toStdString(), model.table(), progress);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(model.table().rowCount(), 6);
    QCOMPARE(model.rowCount(QModelIndex()), 5);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Str.No"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("String Text"));
    QCOMPARE(shown(model, 0, 1), QString("0001"));
    QCOMPARE(shown(model, 1, 5), QString("105"));
    QCOMPARE(shown(model, 3, 5), QString("text 5"));

    // Edits, through the table and through the item interface.
    model.table().setCell(3, 2, "edited");
    QVERIFY(model.setData(model.cellIndex(3, 3), QString("caf\u00e9")));
    QCOMPARE(model.tableData().cell(3, 3), std::string("caf\xe9"));
    QCOMPARE(shown(model, 3, 2), QString("edited"));
    model.table().setCell(0, 0, "No.");
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("No."));

    // Texts taken over from another table, sharing its bytes.
    TableModel other(cp1252_);
    deffile::loadDefFile(file.toStdString(), other.table(), progress);
    model.shareText(4, other.tableData(), 1);
    QCOMPARE(model.tableData().text(4).data(), other.tableData().text(1).data());
    QCOMPARE(shown(model, 3, 4), QString("text 1"));
    model.shareTexts(1, 3, other.tableData());
    QCOMPARE(model.tableData().text(3).data(), other.tableData().text(3).data());
    QCOMPARE(shown(model, 3, 2), QString("text 2"));

    // Longer, shorter, then the row count of 1 that ends the title row.
    model.table().setRowCount(9);
    QCOMPARE(model.rowCount(QModelIndex()), 8);
    model.table().setRowCount(3);
    QCOMPARE(model.rowCount(QModelIndex()), 2);
    QCOMPARE(shown(model, 3, 2), QString("text 2"));
    model.table().setRowCount(1);
    QCOMPARE(model.titleRows(), 0);
    QCOMPARE(model.rowCount(QModelIndex()), 1);
    QCOMPARE(shown(model, 0, 0), QString("No."));
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    // For good: the table grows again, its first row stays an ordinary one.
    model.table().setRowCount(4);
    QCOMPARE(model.titleRows(), 0);
    QCOMPARE(model.rowCount(QModelIndex()), 4);
    model.table().setCell(3, 0, "first");
    QCOMPARE(shown(model, 3, 0), QString("first"));

    // A load into it again keeps the first row an ordinary one.
    deffile::loadDefFile(file.toStdString(), model.table(), progress);
    QCOMPARE(model.rowCount(QModelIndex()), 6);
    QCOMPARE(shown(model, 3, 0), QString("String Text"));
    QCOMPARE(shown(model, 3, 1), QString("text 1"));
  }

  // The model's rows are Qt's whichever type it is reached through; the table's rows (the
  // title row among them) are the table's.
  void countsRowsAsEveryViewDoes() {
    TableModel model(cp1252_);
    const QAbstractItemModel& asItemModel = model;
    model.table().setRowCount(6);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(asItemModel.rowCount(), 5);
    QCOMPARE(model.table().rowCount(), 6);
    QCOMPARE(model.tableData().rowCount(), 6);
    model.table().setCell(3, 5, "last");
    QCOMPARE(model.data(model.index(4, 3)).toString(), QString("last"));
    QCOMPARE(asItemModel.data(asItemModel.index(4, 3)).toString(), QString("last"));
    model.table().setRowCount(1);  // no title row from here on
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(asItemModel.rowCount(), 1);
    QCOMPARE(model.table().rowCount(), 1);
  }

  // A cell written is reported as the cell it is (never a row off), a title as the header; a
  // load as a reset.
  void reportsEachChangeWhereItIs() {
    TableModel model(cp1252_);
    model.table().setRowCount(10);
    QSignalSpy changed(&model, &TableModel::dataChanged);
    QSignalSpy header(&model, &TableModel::headerDataChanged);
    QSignalSpy reset(&model, &TableModel::modelReset);
    model.table().setCell(3, 7, "seven");
    QCOMPARE(changed.size(), 1);
    const auto at = changed.takeFirst().at(0).value<QModelIndex>();
    QCOMPARE(model.tableRow(at), 7);
    QCOMPARE(at.column(), 3);
    QCOMPARE(model.data(at).toString(), QString("seven"));
    TableModel other(cp1252_);
    other.table().setRowCount(10);
    for (int r = 1; r < 10; ++r) other.table().setCell(3, r, "other " + std::to_string(r));
    model.shareTexts(2, 4, other.tableData());
    QCOMPARE(changed.size(), 1);
    const QList<QVariant> range = changed.takeFirst();
    QCOMPARE(model.tableRow(range.at(0).value<QModelIndex>()), 2);
    QCOMPARE(model.tableRow(range.at(1).value<QModelIndex>()), 4);
    QCOMPARE(range.at(1).value<QModelIndex>().column(), 3);
    QCOMPARE(model.tableData().cell(3, 4), std::string("other 4"));
    model.table().setCell(2, 0, "Pos");
    QCOMPARE(changed.size(), 0);
    QCOMPARE(header.size(), 1);
    QCOMPARE(header.first().at(1).toInt(), 2);

    const QString file = dir_.filePath("three.def");
    saveEntries(file, 3, "t");
    deffile::NullProgress progress;
    deffile::loadDefFile(file.toStdString(), model.table(), progress);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(QModelIndex()), 3);
  }

  // What a view shows of a cell, and what it edits.
  void displayAndEditText_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("rightToLeft");
    const QByteArray longLatin(5000, 'a');
    QTest::newRow("short") << 1252 << QByteArray("Hello") << "Hello"
                           << "Hello" << false;
    QTest::newRow("long, cut with an ellipsis")
        << 1252 << longLatin << QString(4096, 'a') + QChar(0x2026) << QString(5000, 'a') << false;
    QTest::newRow("exactly the display bytes")
        << 1252 << QByteArray(4096, 'b') << QString(4096, 'b') << QString(4096, 'b') << false;
    // "a" then pairs: the pair that straddles byte 4096 is left out whole.
    QByteArray pairs("a");
    for (int i = 0; i < 2100; ++i) pairs += "\x82\xa0";
    QString pairsShown("a");
    for (int i = 0; i < 2047; ++i) pairsShown += QChar(0x3042);
    QString pairsWhole("a");
    for (int i = 0; i < 2100; ++i) pairsWhole += QChar(0x3042);
    QTest::newRow("double-byte, cut between characters")
        << 932 << pairs << pairsShown + QChar(0x2026) << pairsWhole << false;
    QTest::newRow("Hebrew") << 1255 << QByteArray("\xf9\xec\xe5\xed") << "\u05e9\u05dc\u05d5\u05dd"
                            << "\u05e9\u05dc\u05d5\u05dd" << true;
  }
  void displayAndEditText() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QFETCH(bool, rightToLeft);
    const deffile::CodePage cp(codePage);
    TableModel model(cp);
    model.table().setCell(
        3, 1, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const QModelIndex at = model.cellIndex(3, 1);
    QCOMPARE(model.data(at, Qt::DisplayRole).toString(), display);
    QCOMPARE(model.data(at, Qt::EditRole).toString(), edit);
    const auto align = model.data(at, Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(bool(align & Qt::AlignRight), rightToLeft);
    // What is edited goes back as the same bytes.
    QVERIFY(model.setData(at, edit));
    QCOMPARE(QByteArray::fromStdString(model.tableData().cell(3, 1)), bytes);
  }

 private:
  QTemporaryDir dir_;
  const deffile::CodePage cp1252_{1252};
};

QTEST_GUILESS_MAIN(TableModelTest)
#include "tablemodel_test.moc"
