// Reads any bytes as a PO file. The reader either raises one of the program's own errors or
// hands over messages whose strings are UTF-8 without 0 bytes; those messages, written back as
// deftool writes PO strings, must read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deffile/codepage.h"
#include "deffile/errors.h"
#include "pofile.h"

namespace {

struct Message {
  bool hasContext;
  std::string context, id, str;
  std::vector<std::string> references;
  bool fuzzy;
  bool operator==(const Message&) const = default;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "PO reader: %s\n", what);
  std::abort();
}

void checkString(std::string_view s) {
  if (deffile::findBadUtf8(s) != std::string_view::npos) fail("a string that is not UTF-8");
  if (s.find('\0') != std::string_view::npos) fail("a string with a 0 byte");
}

std::vector<Message> read(std::string_view text) {
  std::vector<Message> out;
  deftool::readPo(text, "fuzz.po", [&](const deftool::PoMessage& m) {
    checkString(m.context);
    checkString(m.id);
    checkString(m.str);
    if (m.line < 1 || m.strLine < m.line) fail("lines");
    if (!m.hasContext && !m.context.empty()) fail("a context without msgctxt");
    out.push_back({m.hasContext, std::string(m.context), std::string(m.id), std::string(m.str),
                   std::vector<std::string>(m.references.begin(), m.references.end()), m.fuzzy});
  });
  return out;
}

void appendString(std::string& out, const char* keyword, std::string_view value) {
  out += keyword;
  out += " \"";
  deftool::appendPoString(out, value);
  out += "\"\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Message> messages;
  try {
    messages = read(text);
  } catch (const deffile::Exception&) {
    return 0;
  }
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (const Message& m : messages) {
    po += "\n";
    if (!m.references.empty()) {
      po += "#:";
      for (const std::string& r : m.references) po += " " + r;
      po += "\n";
    }
    if (m.fuzzy) po += "#, fuzzy\n";
    if (m.hasContext) appendString(po, "msgctxt", m.context);
    appendString(po, "msgid", m.id);
    appendString(po, "msgstr", m.str);
  }
  std::vector<Message> back;
  try {
    back = read(po);
  } catch (const deffile::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("what it wrote can't be read");
  }
  if (back != messages) fail("messages changed on the way back");
  return 0;
}
