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

}  // namespace

std::vector<std::string> checkFile(const std::string& path, const deffile::CodePage& codePage) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  // The file's bytes are read again where a finding needs them: its header, and the texts
  // from their starts to their ends (a load drops some of their bytes).
  deffile::InputFile file(path);
  const auto fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size(), 0));
  std::vector<std::string> findings;
  unsigned char header[8] = {};
  if (file.readAt(header, sizeof header, 0) == 0) {
    findings.push_back("the file is empty: the editor loads nothing from it");
    return findings;
  }
  const std::uint64_t indexEnd = 8 * (static_cast<std::uint64_t>(count) + 1);
  if (fileSize < indexEnd) return findings;  // changed since the load

  const std::uint32_t headerCount = le32(header);
  if (headerCount > 65535)
    findings.push_back("the header counts " + std::to_string(headerCount) +
                       " entries, more than the 65535 the editor can hold: it reads " +
                       std::to_string(count) + " of them");

  std::vector<Text> texts(static_cast<std::size_t>(count));
  std::vector<std::int32_t> ids(static_cast<std::size_t>(count) + 1);
  const deffile::TableData& data = table.data();
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    data.loadedId(r, id);
    ids[static_cast<std::size_t>(r)] = id;
    // A load fails at a negative offset: this one is the file's, unsigned.
    texts[static_cast<std::size_t>(r - 1)].pos = static_cast<std::uint32_t>(data.loadedPos(r));
    texts[static_cast<std::size_t>(r - 1)].row = r;
  }

  // The end marker.
  std::vector<int> markers;
  for (int r = 1; r <= count; ++r)
    if (table.text(r) == deffile::kEndMarker) markers.push_back(r);
  const std::string marker = "\"" + std::string(deffile::kEndMarker) + "\"";
  if (markers.empty()) findings.push_back("no end marker: no entry holds the text " + marker);
  for (int r : markers)
    if (r != count)
      findings.push_back("the end marker " + marker + " is entry " + deffile::entryNumber(r) +
                         ", not the last entry (" + deffile::entryNumber(count) + ")");

  // Identifiers used more than once, in the order of their first use.
  std::unordered_map<std::int32_t, std::vector<int>> uses;
  std::vector<std::int32_t> order;
  for (int r = 1; r <= count; ++r) {
    auto& rows = uses[ids[static_cast<std::size_t>(r)]];
    if (rows.empty()) order.push_back(ids[static_cast<std::size_t>(r)]);
    rows.push_back(r);
  }
  for (std::int32_t id : order) {
    const auto& rows = uses[id];
    if (rows.size() > 1)
      findings.push_back("identifier " + std::to_string(id) + " is used by " +
                         std::to_string(rows.size()) + " entries: " + entryList(rows));
  }

  // Where the texts lie.
  std::vector<Text> byPos = texts;
  std::sort(byPos.begin(), byPos.end(), [](const Text& a, const Text& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.row < b.row;
  });
  measure(file, table, byPos);
  for (const Text& t : byPos) texts[static_cast<std::size_t>(t.row - 1)] = t;

  for (const Text& t : texts)
    if (t.dropped > 0)
      findings.push_back("entry " + deffile::entryNumber(t.row) + " (identifier " +
                         std::to_string(ids[static_cast<std::size_t>(t.row)]) + ") holds " +
                         plural(t.dropped, "byte", "bytes") + " that a load drops, so a save " +
                         "from the editor loses " + (t.dropped == 1 ? "it" : "them"));

  // Bytes the code page has no character for: the table may well be in another code page.
  const std::vector<std::uint64_t> standIns =
      measureTexts(data, count, &codePage, [](const deffile::CodePage::Character& c) {
        return deffile::isStandIn(c.character) || c.second != 0 ? 1u : 0u;
      });
  std::vector<int> foreign;
  for (int r = 1; r <= count; ++r)
    if (standIns[static_cast<std::size_t>(r)] > 0) foreign.push_back(r);
  if (!foreign.empty())
    findings.push_back(plural(foreign.size(), "entry holds", "entries hold") +
                       " bytes that are no character of " + codePage.name() + " (" +
                       entryList(foreign) +
                       "): the editor keeps them but can only show them as stand-ins; is the "
                       "table in another code page?");

  // Texts that share bytes end at the same 0 byte; the entry that comes first keeps its text.
  std::uint64_t sharing = 0;
  int firstSharer = 0, firstOwner = 0;
  std::uint64_t saved = indexEnd;  // the size a save would write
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
    findings.push_back(plural(sharing, "entry shares its", "entries share their") +
                       " text with an earlier entry (first: entry " +
                       deffile::entryNumber(firstSharer) + " with entry " +
                       deffile::entryNumber(firstOwner) +
                       "); a save writes each text apart: " + std::to_string(saved) +
                       " bytes against " + std::to_string(fileSize) + " now");

  std::uint64_t outOfOrder = 0;
  int firstOutOfOrder = 0;
  for (int r = 2; r <= count; ++r)
    if (texts[static_cast<std::size_t>(r - 1)].pos < texts[static_cast<std::size_t>(r - 2)].pos) {
      if (outOfOrder++ == 0) firstOutOfOrder = r;
    }
  if (outOfOrder > 0)
    findings.push_back("texts lie out of entry order: " +
                       plural(outOfOrder, "entry's text starts", "entries' texts start") +
                       " before the text of the entry above (first: entry " +
                       deffile::entryNumber(firstOutOfOrder) + "); a save puts them in order");

  std::uint64_t inIndex = 0;
  const Text* firstInIndex = nullptr;
  for (const Text& t : texts)
    if (t.pos < indexEnd && inIndex++ == 0) firstInIndex = &t;
  if (inIndex > 0)
    findings.push_back(plural(inIndex, "entry's text starts", "entries' texts start") +
                       " inside the header or index (first: entry " +
                       deffile::entryNumber(firstInIndex->row) + ", at offset " +
                       std::to_string(firstInIndex->pos) + ")");

  // Bytes behind the index that no text covers.
  std::uint64_t unused = 0, firstUnused = 0, at = indexEnd;
  const auto gap = [&](std::uint64_t upTo) {
    if (upTo > at) {
      if (unused == 0) firstUnused = at;
      unused += upTo - at;
    }
  };
  for (const Text& t : byPos) {
    gap(t.pos);
    at = std::max(at, t.end + 1);
  }
  gap(fileSize);
  if (unused > 0)
    findings.push_back(
        plural(unused, "byte of the text area belongs", "bytes of the text area belong") +
        " to no entry (first at offset " + std::to_string(firstUnused) + "); a save drops them");
  return findings;
}

int checkCommand(const std::string& path, const deffile::CodePage& codePage) {
  const std::vector<std::string> findings = checkFile(path, codePage);
  for (const std::string& f : findings) {
    std::fwrite(f.data(), 1, f.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) deffile::raiseFromErrno(errno);
  return findings.empty() ? 0 : 1;
}

}  // namespace deftool
