// A load, edits, and a save, all chosen by the input. The input is a definition file (its
// length in the first two bytes), then edits: each a byte that picks the kind and a row, and
// a byte that gives the length of the text that follows. A save must give exactly the bytes
// that the edited identifiers and texts call for, worked out here on a model of the table; or,
// when the last byte makes one of its system calls fail, leave the old file as it was and no
// temporary file behind.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "fakesys.h"
#include "fuzz_support.h"

using fuzzsupport::fail;
using fuzzsupport::scratch;

namespace {

// The table as the edits leave it: identifier and text cells of rows 1..n.
struct Model {
  std::vector<std::pair<std::string, std::string>> rows;  // row r at r - 1
  std::int32_t count = 0;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  std::string bytes(std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - p_));
    std::string out(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return out;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Input in(data, size - 1);
  const int failAt = data[size - 1] % 32;  // 0: no call fails; the path walk alone takes a few
  const std::size_t fileLength = in.byte() | std::size_t{in.byte()} << 8;
  const std::string source = (scratch() / "source.def").string();
  fuzzsupport::writeFile(source, in.bytes(fileLength));

  deffile::MemoryTable table;
  deffile::NullProgress progress;
  Model model;
  try {
    deffile::loadDefFile(source, table, progress, &model.count);
  } catch (const deffile::Exception&) {
    model.count = 0;
  }
  for (int r = 1; r < table.rowCount(); ++r)
    model.rows.emplace_back(table.cell(deffile::kColId, r), std::string(table.text(r)));

  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const int rows = table.rowCount();
    const int row = rows > 1 ? 1 + (op >> 3) % (rows - 1) : 0;
    std::string value = in.bytes(in.byte() % 48);
    switch (op & 7) {
      case 0:
      case 1:
      case 2:  // a text, mostly
        if (row == 0) break;
        value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
        table.setCell(deffile::kColText, row, value);
        model.rows[static_cast<std::size_t>(row - 1)].second = value;
        break;
      case 3:  // an identifier, valid or not
        if (row == 0) break;
        if (!value.empty() && (value[0] & 1))
          value = std::to_string(static_cast<std::int8_t>(value[0]));
        table.setCell(deffile::kColId, row, value);
        model.rows[static_cast<std::size_t>(row - 1)].first = value;
        break;
      case 4: {  // rows added or dropped at the end
        const int count = 1 + op % 40;
        table.setRowCount(count);
        model.rows.resize(static_cast<std::size_t>(count - 1));
        break;
      }
      case 5:  // the entry count
        model.count = (op >> 3) % 40;
        break;
      default:  // the columns the save ignores
        if (row > 0) table.setCell((op & 1) ? deffile::kColNumber : deffile::kColPos, row, value);
    }
  }

  // What the save must give.
  std::vector<std::pair<std::int32_t, std::string>> expected;
  std::string conversionError;
  for (std::int32_t r = 1; r <= model.count && conversionError.empty(); ++r) {
    const bool there = static_cast<std::size_t>(r) <= model.rows.size();
    const std::string idText = there ? model.rows[static_cast<std::size_t>(r - 1)].first : "";
    std::int32_t id = 0;
    if (!fuzzsupport::decimal(idText, id))
      conversionError = "'" + idText + "' is not a valid integer value";
    expected.emplace_back(id, there ? model.rows[static_cast<std::size_t>(r - 1)].second : "");
  }

  const std::string target = (scratch() / "target.def").string();
  const std::string old = "the old file";
  fuzzsupport::writeFile(target, old);
  std::string error;
  bool systemError = false;
  {
    fakesys::Script script;
    script.failAt = failAt;
    try {
      deffile::saveToFile(target, table, model.count, progress);
    } catch (const deffile::EInOutError& e) {
      error = e.what();
      systemError = true;
    } catch (const deffile::Exception& e) {
      error = e.what();
    }
  }
  if (!conversionError.empty()) {
    // An error's text ends at a 0 byte, as what() hands it over.
    if (error != conversionError.c_str()) fail("conversion error");
  } else if (systemError) {
    if (failAt == 0) fail("a save failed with no call failing");
  } else if (!error.empty()) {
    fail("unexpected error");
  }
  if (error.empty()) {
    if (fuzzsupport::readFile(target) != fuzzsupport::encode(expected)) fail("saved bytes");
  } else if (fuzzsupport::readFile(target) != old) {
    fail("a failed save changed the old file");
  }
  for (const auto& e : std::filesystem::directory_iterator(scratch()))
    if (e.path().filename().string().starts_with(".karvo")) fail("temporary file left behind");

  // The save changes nothing in the table.
  for (std::size_t r = 1; r <= model.rows.size(); ++r) {
    if (table.cell(deffile::kColId, static_cast<int>(r)) != model.rows[r - 1].first) fail("id");
    if (table.text(static_cast<int>(r)) != model.rows[r - 1].second) fail("text");
  }
  return 0;
}
