#include "check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/stringtable.h"
#include "deftool/output.h"
#include "textmeasure.h"

namespace deftool {

namespace {

// A finding lists at most this many entries.
constexpr std::size_t kListed = 10;

std::uint32_t le32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::string entryList(const std::vector<int>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < kListed; ++i) {
    if (i > 0) out += ", ";
    out += deffile::entryNumber(rows[i]);
  }
  if (rows.size() > kListed) out += " and " + std::to_string(rows.size() - kListed) + " more";
  return out;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Where each entry's text lies in the file: from `pos` to the 0 byte at `end`.
struct Text {
  std::uint64_t pos = 0, end = 0;
  std::uint64_t dropped = 0;  // bytes in it that a load drops
  int row = 0;
};

// Finds the end of each text of `byPos` (in the order of their offsets) in the file, reading
// only the bytes from each text's start to its 0 byte and each of those once, however the texts
// overlap: a text that starts before the 0 byte that ended the one before ends there too. So a
// sparse file costs its data, not its holes. The bytes a load dropped from a text are those its
// loaded form lacks.
void measure(deffile::InputFile& file, const deffile::MemoryTable& table,
             std::vector<Text>& byPos) {
  // Reads start small, since texts are short as a rule, and grow with a long one.
  constexpr std::size_t kFirstRead = 1 << 9, kLargestRead = 1 << 23;
  std::vector<char> piece;
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size(), 0));
  std::uint64_t zero = 0;
  bool haveZero = false;  // `zero` ends the text before
  for (Text& t : byPos) {
    if (!haveZero || t.pos > zero) {
      haveZero = false;
      std::uint64_t at = t.pos;
      for (std::size_t want = kFirstRead; !haveZero && at < size;
           want = std::min(2 * want, kLargestRead)) {
        piece.resize(want);
        const std::size_t got = file.readAt(piece.data(), want, static_cast<std::int64_t>(at));
        if (got == 0) break;
        if (const void* z = std::memchr(piece.data(), 0, got)) {
          zero = at + static_cast<std::uint64_t>(static_cast<const char*>(z) - piece.data());
          haveZero = true;
        }
        at += got;
      }
      // A text running off the end (the file changed since the load) ends there.
      if (!haveZero) zero = std::max<std::uint64_t>(at, t.pos);
    }
    t.end = zero;
    const std::uint64_t kept = table.text(t.row).size();
    t.dropped = t.end - t.pos > kept ? t.end - t.pos - kept : 0;
  }
}

// What a check knows of a file: its table as a load gives it, and where each entry's text lies
// in the file.
struct Inspection {
  const deffile::CodePage* codePage = nullptr;
  deffile::MemoryTable table;
  std::int32_t count = 0;
  std::uint32_t headerCount = 0;  // as the header says, whatever the load took
  std::uint64_t fileSize = 0;
  std::uint64_t indexEnd = 0;     // where the texts may start
  std::vector<std::int32_t> ids;  // by row
  std::vector<Text> texts;        // by row - 1
  std::vector<Text> byPos;        // in the order of their offsets, entries of one in row order
};

using Findings = std::vector<std::string>;

// Where the texts lie: their offsets from the load, their ends from the file.
void locateTexts(deffile::InputFile& file, Inspection& f) {
  f.texts.resize(static_cast<std::size_t>(f.count));
  f.ids.resize(static_cast<std::size_t>(f.count) + 1);
  const deffile::TableData& data = f.table.data();
  for (int r = 1; r <= f.count; ++r) {
    std::int32_t id = 0;
    data.loadedId(r, id);
    f.ids[static_cast<std::size_t>(r)] = id;
    // A load fails at a negative offset: this one is the file's, unsigned.
    f.texts[static_cast<std::size_t>(r - 1)].pos = static_cast<std::uint32_t>(data.loadedPos(r));
    f.texts[static_cast<std::size_t>(r - 1)].row = r;
  }
  f.byPos = f.texts;
  std::sort(f.byPos.begin(), f.byPos.end(), [](const Text& a, const Text& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.row < b.row;
  });
  measure(file, f.table, f.byPos);
  for (const Text& t : f.byPos) f.texts[static_cast<std::size_t>(t.row - 1)] = t;
}

void findCountBeyondTheEditor(const Inspection& f, Findings& out) {
  if (f.headerCount > 65535)
    out.push_back("the header counts " + std::to_string(f.headerCount) +
                  " entries, more than the 65535 the editor can hold: it reads " +
                  std::to_string(f.count) + " of them");
}

void findEndMarker(const Inspection& f, Findings& out) {
  std::vector<int> markers;
  for (int r = 1; r <= f.count; ++r)
    if (f.table.text(r) == deffile::kEndMarker) markers.push_back(r);
  const std::string marker = "\"" + std::string(deffile::kEndMarker) + "\"";
  if (markers.empty()) out.push_back("no end marker: no entry holds the text " + marker);
  for (int r : markers)
    if (r != f.count)
      out.push_back("the end marker " + marker + " is entry " + deffile::entryNumber(r) +
                    ", not the last entry (" + deffile::entryNumber(f.count) + ")");
}

// Identifiers used more than once, in the order of their first use.
void findSharedIdentifiers(const Inspection& f, Findings& out) {
  std::unordered_map<std::int32_t, std::vector<int>> uses;
  std::vector<std::int32_t> order;
  for (int r = 1; r <= f.count; ++r) {
    auto& rows = uses[f.ids[static_cast<std::size_t>(r)]];
    if (rows.empty()) order.push_back(f.ids[static_cast<std::size_t>(r)]);
    rows.push_back(r);
  }
  for (std::int32_t id : order) {
    const auto& rows = uses[id];
    if (rows.size() > 1)
      out.push_back("identifier " + std::to_string(id) + " is used by " +
                    std::to_string(rows.size()) + " entries: " + entryList(rows));
  }
}

void findDroppedBytes(const Inspection& f, Findings& out) {
  for (const Text& t : f.texts)
    if (t.dropped > 0)
      out.push_back("entry " + deffile::entryNumber(t.row) + " (identifier " +
                    std::to_string(f.ids[static_cast<std::size_t>(t.row)]) + ") holds " +
                    plural(t.dropped, "byte", "bytes") + " that a load drops, so a save " +
                    "from the editor loses " + (t.dropped == 1 ? "it" : "them"));
}

// Bytes the code page has no character for: the table may well be in another code page.
void findForeignBytes(const Inspection& f, Findings& out) {
  const std::vector<std::uint64_t> standIns =
      measureTexts(f.table.data(), f.count, f.codePage, [](const deffile::CodePage::Character& c) {
        return deffile::isStandIn(c.character) || c.second != 0 ? 1u : 0u;
      });
  std::vector<int> foreign;
  for (int r = 1; r <= f.count; ++r)
    if (standIns[static_cast<std::size_t>(r)] > 0) foreign.push_back(r);
  if (!foreign.empty())
    out.push_back(plural(foreign.size(), "entry holds", "entries hold") +
                  " bytes that are no character of " + f.codePage->name() + " (" +
                  entryList(foreign) +
                  "): the editor keeps them but can only show them as stand-ins; is the "
                  "table in another code page?");
}

// Texts that share bytes end at the same 0 byte; the entry that comes first keeps its text.
void findSharedTexts(const Inspection& f, Findings& out) {
  std::uint64_t sharing = 0;
  int firstSharer = 0, firstOwner = 0;
  std::uint64_t saved = f.indexEnd;  // the size a save would write
  const std::vector<Text>& byPos = f.byPos;
  for (std::size_t i = 0; i < byPos.size();) {
    std::size_t j = i;
    int owner = byPos[i].row;
    while (j < byPos.size() && byPos[j].end == byPos[i].end)
      owner = std::min(owner, byPos[j++].row);
    for (std::size_t k = i; k < j; ++k) {
      saved += byPos[k].end - byPos[k].pos - byPos[k].dropped + 1;
      if (byPos[k].row == owner) continue;
      ++sharing;
      if (firstSharer == 0 || byPos[k].row < firstSharer) {
        firstSharer = byPos[k].row;
        firstOwner = owner;
      }
    }
    i = j;
  }
  if (sharing > 0)
    out.push_back(plural(sharing, "entry shares its", "entries share their") +
                  " text with an earlier entry (first: entry " + deffile::entryNumber(firstSharer) +
                  " with entry " + deffile::entryNumber(firstOwner) +
                  "); a save writes each text apart: " + std::to_string(saved) + " bytes against " +
                  std::to_string(f.fileSize) + " now");
}

void findTextsOutOfOrder(const Inspection& f, Findings& out) {
  std::uint64_t outOfOrder = 0;
  int firstOutOfOrder = 0;
  for (int r = 2; r <= f.count; ++r)
    if (f.texts[static_cast<std::size_t>(r - 1)].pos <
        f.texts[static_cast<std::size_t>(r - 2)].pos) {
      if (outOfOrder++ == 0) firstOutOfOrder = r;
    }
  if (outOfOrder > 0)
    out.push_back("texts lie out of entry order: " +
                  plural(outOfOrder, "entry's text starts", "entries' texts start") +
                  " before the text of the entry above (first: entry " +
                  deffile::entryNumber(firstOutOfOrder) + "); a save puts them in order");
}

void findTextsInTheIndex(const Inspection& f, Findings& out) {
  std::uint64_t inIndex = 0;
  const Text* firstInIndex = nullptr;
  for (const Text& t : f.texts)
    if (t.pos < f.indexEnd && inIndex++ == 0) firstInIndex = &t;
  if (inIndex > 0)
    out.push_back(plural(inIndex, "entry's text starts", "entries' texts start") +
                  " inside the header or index (first: entry " +
                  deffile::entryNumber(firstInIndex->row) + ", at offset " +
                  std::to_string(firstInIndex->pos) + ")");
}

// Bytes behind the index that no text covers.
void findUnusedBytes(const Inspection& f, Findings& out) {
  std::uint64_t unused = 0, firstUnused = 0, at = f.indexEnd;
  const auto gap = [&](std::uint64_t upTo) {
    if (upTo > at) {
      if (unused == 0) firstUnused = at;
      unused += upTo - at;
    }
  };
  for (const Text& t : f.byPos) {
    gap(t.pos);
    at = std::max(at, t.end + 1);
  }
  gap(f.fileSize);
  if (unused > 0)
    out.push_back(plural(unused, "byte of the text area belongs", "bytes of the text area belong") +
                  " to no entry (first at offset " + std::to_string(firstUnused) +
                  "); a save drops them");
}

}  // namespace

std::vector<std::string> checkFile(const std::string& path, const deffile::CodePage& codePage) {
  Inspection f;
  f.codePage = &codePage;
  deffile::NullProgress progress;
  deffile::loadDefFile(path, f.table, progress, &f.count);
  // The file's bytes are read again where a finding needs them: its header, and the texts
  // from their starts to their ends (a load drops some of their bytes).
  deffile::InputFile file(path);
  f.fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size(), 0));
  unsigned char header[8] = {};
  if (file.readAt(header, sizeof header, 0) == 0)
    return {"the file is empty: the editor loads nothing from it"};
  f.indexEnd = 8 * (static_cast<std::uint64_t>(f.count) + 1);
  if (f.fileSize < f.indexEnd) return {};  // changed since the load
  f.headerCount = le32(header);
  locateTexts(file, f);

  Findings findings;
  for (const auto find : {findCountBeyondTheEditor, findEndMarker, findSharedIdentifiers,
                          findDroppedBytes, findForeignBytes, findSharedTexts, findTextsOutOfOrder,
                          findTextsInTheIndex, findUnusedBytes})
    find(f, findings);
  return findings;
}

int checkCommand(const std::string& path, const deffile::CodePage& codePage) {
  const std::vector<std::string> findings = checkFile(path, codePage);
  for (const std::string& f : findings) {
    writeOutput(f);
    writeOutput("\n");
  }
  flushOutput();
  return findings.empty() ? 0 : 1;
}

}  // namespace deftool
