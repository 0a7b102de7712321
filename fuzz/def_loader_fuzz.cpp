// Loads any bytes as a definition file. A load either raises one of the program's own errors or
// yields a table; such a table is saved, and loading that file must give the same identifiers
// and texts back.
#include <cstdint>
#include <string>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "fuzz_support.h"

using fuzzsupport::fail;
using fuzzsupport::scratch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in = (scratch() / "in.def").string();
  const std::string out = (scratch() / "out.def").string();
  fuzzsupport::writeFile(in, std::string_view(reinterpret_cast<const char*>(data), size));

  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = -1;
  try {
    deffile::loadDefFile(in, table, progress, &count);
  } catch (const deffile::Exception&) {
    // A failed load leaves the table as it was, titles aside.
    if (count != -1 || table.rowCount() != 2 || !table.cell(deffile::kColText, 1).empty())
      fail("failed load changed the table");
    return 0;
  }
  if (size == 0) {
    if (count != -1 || table.rowCount() != 2) fail("empty file changed the table");
    return 0;
  }
  if (count < 0 || count > 65535 || table.rowCount() != count + 1) fail("row count");
  // The table holds no more text bytes than the file.
  if (table.data().textBytes() > size) fail("texts larger than the file");

  deffile::saveToFile(out, table, count, progress);
  deffile::MemoryTable back;
  std::int32_t backCount = -1;
  deffile::loadDefFile(out, back, progress, &backCount);
  if (backCount != count || back.rowCount() != count + 1) fail("count");
  for (int r = 1; r <= count; ++r) {
    if (back.cell(deffile::kColId, r) != table.cell(deffile::kColId, r)) fail("identifier");
    if (back.text(r) != table.text(r)) fail("text");
    if (back.cell(deffile::kColNumber, r) != deffile::entryNumber(r)) fail("number");
  }
  return 0;
}
