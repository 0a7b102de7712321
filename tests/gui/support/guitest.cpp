/*
 * Runs the editor inside a test program and works its windows as a user would. One editor and one
 * set of file dialog answers live in a static session: startEditor() fills it, the window
 * accessors and the ...Ui() lookups read it, and stopEditor() empties only the editor. File
 * dialogs are answered either through FileAnswers, which shows nothing, or by FileDialogDriver,
 * which types into Qt's own dialog. The modal helpers poll with a timer, because the test itself
 * is blocked in the modal window's event loop while they answer. The rest makes input events,
 * waits on conditions, and writes and reads files byte by byte.
 */
#include "support/guitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/image.h"
#include "controls/panels.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "controls/timer.h"
#include "forms/editor.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"

namespace guitest {

// Clearing once_ matters after an answerNext() that was not used: the new answer would otherwise
// end after one dialog. An empty `answer` amounts to reset(), since choose() tests answer_ first.
void FileAnswers::answerEvery(Answer answer) {
  answer_ = std::move(answer);
  once_ = false;
}

void FileAnswers::answerNext(const std::string& path) {
  // The path is captured by copy, as the answer runs later, when the caller's string may be gone.
  answer_ = [path](const controls::FileDialog&) -> std::optional<std::string> {
    if (path.empty()) return std::nullopt;
    return path;
  };
  once_ = true;
}

void FileAnswers::reset() {
  answer_ = nullptr;
  once_ = false;
}

std::optional<controls::FileChoice> FileAnswers::choose(const controls::FileDialog& request,
                                                        QWidget* owner) {
  if (!answer_) return desktop_.choose(request, owner);
  // A copy, because reset() clears answer_ before the call. Resetting first also lets an answer
  // set the one for the dialog after it without losing it here.
  const Answer answer = answer_;
  if (once_) reset();
  std::optional<std::string> path = answer(request);
  if (!path) return std::nullopt;
  return controls::FileChoice{std::move(*path), false};
}

namespace {
// The test program's editor and the answers of its file dialogs, which outlive it.
struct TestEditor {
  // Declared before the editor, and so destroyed after it: the editor holds a pointer to this
  // object.
  FileAnswers fileAnswers;
  std::unique_ptr<Editor> editor;
};
TestEditor& test() {
  static TestEditor session;
  return session;
}
std::unique_ptr<Editor>& testEditor() {
  return test().editor;
}
}  // namespace

void startEditor(int codePage) {
  // The new editor is built before the assignment destroys a former one, so the two overlap for a
  // moment unless stopEditor() was called first. Answers set earlier stay in force for the new
  // editor.
  testEditor() = std::make_unique<Editor>(deffile::CodePage(codePage), &test().fileAnswers);
}
FileAnswers& fileAnswers() {
  return test().fileAnswers;
}
void stopEditor() {
  // From here on the window accessors return null, and looking up controls without passing a
  // window throws.
  testEditor().reset();
}
MainWindow* mainWindow() {
  return testEditor() ? &testEditor()->mainWindow() : nullptr;
}
SearchWindow* searchWindow() {
  return testEditor() ? &testEditor()->searchWindow() : nullptr;
}
SplashWindow* splashWindow() {
  return testEditor() ? &testEditor()->splashWindow() : nullptr;
}
ImportWindow* importWindow() {
  return testEditor() ? &testEditor()->importWindow() : nullptr;
}

// Needs a started editor, as mainWindow() is used without a null check. The splash is marked as
// shown before show(), so the mark is in place when the window appears.
bool showMainWindow() {
  mainWindow()->setSplashShown(true);
  mainWindow()->show();
  return QTest::qWaitForWindowExposed(mainWindow());
}

namespace {
// The child of `window` of type T named `name`.
template <typename T>
T* child(const QObject* window, const char* name) {
  if (!window) throw std::runtime_error(std::string("no window to find ") + name + " in");
  T* found = window->findChild<T*>(QString::fromLatin1(name));
  if (!found)
    throw std::runtime_error(window->objectName().toStdString() + " has no control " + name);
  return found;
}
}  // namespace

MainUi mainUi() {
  const QObject* w = mainWindow();
  // The values fill MainUi by position, so their order must be that of its fields. The compiler
  // can't notice two swapped buttons: "SpeedButton4" is openButton and "SpeedButton2" saveAsButton
  // only because they come third and fourth.
  return {child<controls::Panel>(w, "Panel1"),
          child<QWidget>(w, "ToolBar1"),
          child<controls::SpeedButton>(w, "SpeedButton4"),
          child<controls::SpeedButton>(w, "SpeedButton2"),
          child<controls::Bevel>(w, "Bevel4"),
          child<controls::SpeedButton>(w, "SpeedButton8"),
          child<controls::Bevel>(w, "Bevel3"),
          child<controls::SpeedButton>(w, "SpeedButton6"),
          child<controls::SpeedButton>(w, "SpeedButton7"),
          child<controls::Bevel>(w, "Bevel2"),
          child<controls::SpeedButton>(w, "SpeedButton5"),
          child<controls::Bevel>(w, "Bevel1"),
          child<controls::SpeedButton>(w, "SpeedButton1"),
          child<controls::Label>(w, "Label1"),
          child<controls::Panel>(w, "Panel2"),
          child<controls::StringGrid>(w, "StringGrid1"),
          child<controls::Panel>(w, "Panel3"),
          child<controls::Gauge>(w, "bar"),
          child<controls::Panel>(w, "Panel6"),
          child<controls::Image>(w, "Image1"),
          child<controls::Panel>(w, "Panel4"),
          child<controls::Memo>(w, "Memo1"),
          child<controls::Panel>(w, "Panel5"),
          child<controls::SpeedButton>(w, "SpeedButton3"),
          child<controls::StatusBar>(w, "sb"),
          child<controls::OpenDialog>(w, "OpenDialog1"),
          child<controls::SaveDialog>(w, "SaveDialog1"),
          child<controls::PopupMenu>(w, "PopupMenu1"),
          child<controls::MenuItem>(w, "ShowStringNo1"),
          child<controls::MenuItem>(w, "ShowStringID1"),
          child<controls::MenuItem>(w, "ShowStringPos1"),
          child<controls::Timer>(w, "Timer1")};
}

SearchUi searchUi(QWidget* window) {
  // With neither a window given nor an editor running this is null, and the first child() call
  // throws.
  const QObject* w = window ? window : searchWindow();
  return {child<controls::RadioGroup>(w, "RadioGroup1"),
          child<controls::Edit>(w, "Edit1"),
          child<controls::RadioGroup>(w, "RadioGroup2"),
          child<controls::Bevel>(w, "Bevel1"),
          child<controls::CheckBox>(w, "CheckBox1"),
          child<controls::CheckBox>(w, "CheckBox2"),
          child<controls::SpeedButton>(w, "SpeedButton4"),
          child<controls::SpeedButton>(w, "SpeedButton1"),
          child<controls::SpeedButton>(w, "SpeedButton2")};
}

ImportUi importUi(QWidget* window) {
  const QObject* w = window ? window : importWindow();
  return {child<QTableView>(w, "sgImport"), child<controls::Panel>(w, "Panel1"),
          child<controls::SpeedButton>(w, "btnImport"),
          child<controls::SpeedButton>(w, "btnCancel")};
}

// Checks both casts once, since model() and selection() dereference theirs unchecked. The view
// must therefore keep a model and a selection model of these types as long as this object is used.
RowsView::RowsView(QTableView* view) : view_(view) {
  if (!qobject_cast<models::TableModel*>(view->model()) ||
      !qobject_cast<models::TableSelection*>(view->selectionModel()))
    throw std::runtime_error("the table view shows no table model");
}

models::TableModel& RowsView::model() const {
  return *qobject_cast<models::TableModel*>(view_->model());
}

models::TableSelection& RowsView::selection() const {
  return *qobject_cast<models::TableSelection*>(view_->selectionModel());
}

int RowsView::rowCount() const {
  return model().tableData().rowCount();
}

std::string RowsView::cell(int col, int row) const {
  return model().tableData().cell(col, row);
}

// The result owns no bytes; use it before the table is changed.
std::string_view RowsView::text(int row) const {
  return model().tableData().text(row);
}

// `count` includes the title row, so 6 leaves five rows under the header. A count of 1 makes the
// model give up its title row, and growing the table afterwards does not bring it back.
void RowsView::setRowCount(int count) {
  model().table().setRowCount(count);
}

// Written through table(), not tableData(), so that the model signals the change to its views.
void RowsView::setCell(int col, int row, const std::string& value) {
  model().table().setCell(col, row, value);
}

int RowsView::fixedRows() const {
  return view_->horizontalHeader()->isHidden() ? 0 : 1;
}

int RowsView::defaultRowHeight() const {
  // Qt counts the grid line as part of a section: a section of 20 with the grid shown is a row
  // height of 19, and without the grid 20. colWidth() does the same.
  return view_->verticalHeader()->defaultSectionSize() - (view_->showGrid() ? 1 : 0);
}

int RowsView::colWidth(int col) const {
  return view_->columnWidth(col) - (view_->showGrid() ? 1 : 0);
}

bool RowsView::rowSelect() const {
  return view_->selectionBehavior() == QAbstractItemView::SelectRows;
}

bool RowsView::rangeSelect() const {
  const auto mode = view_->selectionMode();
  return mode == QAbstractItemView::ContiguousSelection ||
         mode == QAbstractItemView::ExtendedSelection;
}

bool RowsView::editingEnabled() const {
  return view_->editTriggers() != QAbstractItemView::NoEditTriggers;
}

int RowsView::selectionTop() const {
  return selection().selectionTop();
}

int RowsView::selectionBottom() const {
  return selection().selectionBottom();
}

void RowsView::setSelection(int top, int bottom) {
  selection().selectRows(top, bottom);
}

RowsView importRows(QWidget* window) {
  return RowsView(importUi(window).table);
}

SplashUi splashUi(QWidget* window) {
  const QObject* w = window ? window : splashWindow();
  return {child<controls::Image>(w, "Image1"), child<controls::SpeedButton>(w, "SpeedButton1"),
          child<controls::Timer>(w, "Timer2")};
}

void answerDialogWith(const std::string& path) {
  fileAnswers().answerNext(path);
}

// Replaces whatever answer was set, even one from answerEvery(), and leaves the desktop's dialogs
// in force afterwards.
void openInEditor(const std::string& path) {
  answerDialogWith(path);
  mainUi().openButton->click();
  fileAnswers().reset();  // unused where the button was disabled
}

void saveFromEditor(const std::string& path) {
  answerDialogWith(path);
  mainUi().saveAsButton->click();
  fileAnswers().reset();
}

ModalAnswerer::ModalAnswerer(std::function<bool(QWidget*)> handler) : handler_(std::move(handler)) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The answer runs from its own single-shot timer: an answer that opens a further modal
    // window (a confirmation) blocks in it, and Qt never re-enters a timer that is running.
    if (pending_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    pending_ = true;
    // The timer is the context object, so a call still waiting when this object is destroyed is
    // dropped instead of reaching a dead handler.
    QTimer::singleShot(0, &timer_, [this] {
      // Cleared before the handler runs, not after: while the handler blocks in a further modal
      // window, the next tick must be able to schedule an answer for that one.
      pending_ = false;
      // Asked again, because the window seen by the tick may have closed or been covered by
      // another since.
      QWidget* m = QApplication::activeModalWidget();
      // The result is not used: a widget the handler leaves alone and open is offered again at the
      // next tick.
      if (m && m->isVisible()) handler_(m);
    });
  });
  timer_.start();
}

ModalAnswerer::~ModalAnswerer() {
  timer_.stop();
}

BoxRecorder::BoxRecorder(const QString& press)
    : answerer_([this, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        // A file dialog's own confirmations belong to FileDialogDriver.
        if (box->parentWidget() && qobject_cast<QFileDialog*>(box->parentWidget()->window()))
          return false;
        Box b{box->windowTitle(), box->text(), box->icon(), {}};
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
          b.buttons << button->text();
          // The first button stands until one matches `press`. With buttons Yes and No, "No" picks
          // No, while "Cancel" matches nothing and leaves Yes. The whole text is compared, with
          // any "&" shortcut mark in it.
          if (!target || button->text() == press) target = button;
        }
        // An empty `press` would match a button without text in the loop above, so the choice is
        // put back to the first one.
        if (press.isEmpty() && !box->buttons().isEmpty()) target = box->buttons().first();
        // Recorded before the click, so that a box raised by the click itself comes later in the
        // list.
        boxes.push_back(b);
        if (target) target->click();
        return true;
      }) {}

QStringList BoxRecorder::texts() const {
  QStringList out;
  for (const Box& b : boxes) out << b.text;
  return out;
}

QStringList BoxRecorder::captions() const {
  QStringList out;
  for (const Box& b : boxes) out << b.caption;
  return out;
}

FileDialogDriver::FileDialogDriver(QStringList names, bool confirm)
    : names_(std::move(names)), confirm_(confirm), answerer_([this](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          // The counterpart of the test in BoxRecorder: each box goes to just one of the two, and
          // both can be alive at once.
          if (!box->parentWidget() || !qobject_cast<QFileDialog*>(box->parentWidget()->window()))
            return false;
          confirmations << box->text();
          for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == (confirm_ ? QMessageBox::YesRole : QMessageBox::NoRole)) {
              b->click();
              return true;
            }
          // A box with no button of the wanted role, such as a plain notice, is closed with its
          // first button.
          box->buttons().first()->click();
          return true;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Once the names are used up, further dialogs are left open for something else to answer.
        if (!dialog || answered_ >= names_.size()) return false;
        titles << dialog->windowTitle();
        filters = dialog->nameFilters();
        directories << dialog->directory().absolutePath();
        // Counted before the dialog is touched, because the click below can block in a
        // confirmation box while this handler is entered again. A dialog that stays open, as when
        // overwriting is refused, comes back at a later tick and takes the next name.
        const QString name = names_[answered_++];
        if (name.isEmpty()) {
          dialog->reject();
          return true;
        }
        // These are the object names inside Qt's own dialog. Where they are not found the dialog
        // is cancelled, so that the test does not hang in it.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        if (!edit || !buttons) {
          dialog->reject();
          return true;
        }
        edit->setFocus();
        // The first typed character then replaces a name already in the box instead of adding to
        // it.
        edit->selectAll();
        for (const QChar ch : name) {  // typed key by key, any character
          QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
          QApplication::sendEvent(edit, &press);
        }
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                  ? QDialogButtonBox::Save
                                                  : QDialogButtonBox::Open);
        // button() is null when the box lacks that standard button; Return in the name box stands
        // in for it.
        if (accept)
          accept->click();
        else
          QTest::keyClick(edit, Qt::Key_Return);
        return true;
      }) {}

void typeText(QWidget* widget, const QString& text) {
  // Goes by UTF-16 units, so a character outside the basic plane arrives as two key clicks.
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void commitText(QWidget* widget, const QString& text) {
  QInputMethodEvent composing(text, {});
  QApplication::sendEvent(widget, &composing);
  // This second event has an empty composition, which removes the composed text as the commit
  // string goes in; otherwise the text would still be pending beside it.
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(widget, &commit);
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one that already holds succeeds even with `ms` 0.
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

namespace {
void put32(std::string& out, std::uint32_t v) {
  // Lowest byte first, whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

void writeDefFile(const std::string& path,
                  const std::vector<std::pair<std::int32_t, std::string>>& entries) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, 0);
  // Texts start after an 8-byte head and 8 bytes for each entry. For "ab" and "c" that is 8 * 3 =
  // 24, so "ab" is at 24, "c" at 27 after the closing zero byte, and the file has 29 bytes.
  std::uint32_t pos = 8 * static_cast<std::uint32_t>(entries.size() + 1);
  for (const auto& [id, text] : entries) {
    put32(out, static_cast<std::uint32_t>(id));
    put32(out, pos);
    pos += static_cast<std::uint32_t>(text.size()) + 1;
  }
  // Must run in the same order as the loop above, which has already fixed each text's position.
  for (const auto& e : entries) {
    out += e.second;
    out += '\0';
  }
  // Binary, so that no line end in a text is translated, which would shift the positions after it.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::vector<std::pair<std::int32_t, std::string>> numberedEntries(int count,
                                                                  const std::string& prefix,
                                                                  bool endMarker) {
  std::vector<std::pair<std::int32_t, std::string>> out;
  // With count 3, prefix "t" and the end marker this gives 1001 "t1", 1002 "t2" and 1003
  // "EndOfFile!": the marker replaces the last text and adds no entry. A count of 0 gives an empty
  // list.
  for (int i = 1; i <= count; ++i)
    out.emplace_back(1000 + i, endMarker && i == count ? "EndOfFile!" : prefix + std::to_string(i));
  return out;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace guitest
