#include "check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "deffile/bytefilter.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/stringtable.h"
#include "readfile.h"

namespace deftool {

namespace {

// A finding lists at most this many entries.
constexpr std::size_t kListed = 10;

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The bytes of [p, p + n) that a load drops; n holds no 0 byte.
std::uint64_t droppedIn(const char* p, std::size_t n) {
  std::uint64_t dropped = 0;
  while (n > 0) {
    const std::size_t run = deffile::keptRun(std::string_view(p, n));
    if (run == n) break;
    ++dropped;
    p += run + 1;
    n -= run + 1;
  }
  return dropped;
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

// Finds each text's end and dropped bytes, looking at each byte of the file once however the
// texts overlap: in the order of their offsets, a text ends where the next one's does unless a
// 0 byte comes before the next one starts.
void measure(const std::string& bytes, std::vector<Text>& byPos) {
  std::uint64_t nextPos = bytes.size(), nextEnd = bytes.size(), nextDropped = 0;
  for (auto it = byPos.rbegin(); it != byPos.rend(); ++it) {
    const std::uint64_t limit = std::min<std::uint64_t>(nextPos, bytes.size());
    const std::uint64_t pos = std::min<std::uint64_t>(it->pos, limit);
    const void* zero = std::memchr(bytes.data() + pos, 0, limit - pos);
    if (zero) {
      it->end = static_cast<std::uint64_t>(static_cast<const char*>(zero) - bytes.data());
      it->dropped = droppedIn(bytes.data() + pos, it->end - pos);
    } else {
      it->end = nextEnd;
      it->dropped = droppedIn(bytes.data() + pos, limit - pos) + nextDropped;
    }
    nextPos = it->pos;
    nextEnd = it->end;
    nextDropped = it->dropped;
  }
}

}  // namespace

std::vector<std::string> checkFile(const std::string& path, const deffile::CodePage& codePage) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  const std::string bytes = readWholeFile(path);
  std::vector<std::string> findings;
  if (bytes.empty()) {
    findings.push_back("the file is empty: the editor loads nothing from it");
    return findings;
  }
  const std::uint64_t indexEnd = 8 * (static_cast<std::uint64_t>(count) + 1);
  if (bytes.size() < indexEnd) return findings;  // changed since the load

  const std::uint32_t headerCount = le32(bytes, 0);
  if (headerCount > 65535)
    findings.push_back("the header counts " + std::to_string(headerCount) +
                       " entries, more than the 65535 the editor can hold: it reads " +
                       std::to_string(count) + " of them");

  std::vector<Text> texts(static_cast<std::size_t>(count));
  std::vector<std::int32_t> ids(static_cast<std::size_t>(count) + 1);
  for (int r = 1; r <= count; ++r) {
    ids[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(le32(bytes, 8u * r));
    texts[static_cast<std::size_t>(r - 1)].pos = le32(bytes, 8u * r + 4);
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
  measure(bytes, byPos);
  for (const Text& t : byPos) texts[static_cast<std::size_t>(t.row - 1)] = t;

  for (const Text& t : texts)
    if (t.dropped > 0)
      findings.push_back("entry " + deffile::entryNumber(t.row) + " (identifier " +
                         std::to_string(ids[static_cast<std::size_t>(t.row)]) + ") holds " +
                         plural(t.dropped, "byte", "bytes") + " that a load drops, so a save " +
                         "from the editor loses " + (t.dropped == 1 ? "it" : "them"));

  // Bytes the code page has no character for: the table may well be in another code page.
  std::vector<int> foreign;
  for (int r = 1; r <= count; ++r) {
    bool any = false;
    codePage.forEachCharacter(
        table.text(r), [&](char32_t c, std::string_view) { any = any || deffile::isStandIn(c); });
    if (any) foreign.push_back(r);
  }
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
                       " bytes against " + std::to_string(bytes.size()) + " now");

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
  gap(bytes.size());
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
