// Reads any bytes as deftool's text form of a table. Either the reader refuses them with the
// program's own error, or the table it yields saves as exactly the bytes its identifiers and
// texts must give, and the dump of that file reads back as the same table.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "fuzz_support.h"
#include "textformat.h"

using fuzzsupport::fail;
using fuzzsupport::scratch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  deffile::MemoryTable table;
  std::int32_t count = 0;
  try {
    count = deftool::parseLines(text, table);
  } catch (const deffile::Exception&) {
    return 0;
  }
  if (count < 0 || count > 65535 || table.rowCount() != count + 1) fail("row count");

  std::vector<std::pair<std::int32_t, std::string>> rows;
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!fuzzsupport::decimal(table.cell(deffile::kColId, r), id)) fail("identifier taken");
    const std::string t(table.text(r));
    if (t.find('\0') != std::string::npos) fail("0 byte in a text");
    std::string escaped;
    deftool::appendEscaped(escaped, t);
    if (deftool::unescape(escaped) != t) fail("escape");
    rows.emplace_back(id, t);
  }

  const std::string out = (scratch() / "built.def").string();
  deffile::NullProgress progress;
  deffile::saveToFile(out, table, count, progress);
  if (fuzzsupport::readFile(out) != fuzzsupport::encode(rows)) fail("saved bytes");

  // Dumped and read again, the file gives its loaded table back.
  deffile::MemoryTable loaded;
  deffile::loadDefFile(out, loaded, progress);
  std::string dump;
  for (int r = 1; r <= count; ++r)
    deftool::appendLine(dump, loaded, r, nullptr, SIZE_MAX, [](std::string&) {});
  deffile::MemoryTable again;
  if (deftool::parseLines(dump, again) != count) fail("dump count");
  for (int r = 1; r <= count; ++r) {
    if (again.cell(deffile::kColId, r) != loaded.cell(deffile::kColId, r)) fail("dump identifier");
    if (again.text(r) != loaded.text(r)) fail("dump text");
  }
  return 0;
}
