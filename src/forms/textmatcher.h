// The test of the search window's String Value search, in time that grows with the bytes of the
// table's texts, however many entries share them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace deffile {
class CodePage;
}

// Whether texts match one search text `s`: equal to it (`whole`) or holding it, with or without
// case (lower-casing touches A..Z only). An empty `s` is held by no text.
//
// The texts of a table may share their bytes: entries with the same text, and texts that
// overlap so that each ends at the same 0 byte as a longer one. The table hands them out as
// views of the same bytes, so the matcher knows them by the address of their end: bytes are
// looked at once whatever the number of texts that share them, for as long as they stay as they
// are (one search over a table that does not change meanwhile). Each search inside them is
// linear too (the C library's memmem, on a copy with A..Z lowered where case doesn't count).
//
// In a double-byte code page (windows-932, 936, 949, 950) a lead byte and its trail byte are one
// character: there `s` matches only where it starts and ends on the characters of the text, as
// the text is read from its own start, and case is folded only for the letters A..Z that are
// characters of their own, never for a trail byte. The byte search above then only rules texts
// out; what it lets through is read character by character (see Chains).
class TextMatcher {
 public:
  // `codePage`, when given, is the code page of the texts (and of `s`).
  TextMatcher(std::string_view s, bool whole, bool caseSensitive,
              const deffile::CodePage* codePage = nullptr);
  ~TextMatcher();
  bool matches(std::string_view c);

 private:
  struct Chains;
  // What is known of the texts that end at one address: of the places from `searchedFrom` on,
  // the last where `s` starts (nullptr: none); for `whole`, whether the text of the length of
  // `s` there equals it (-1: not looked at). In a double-byte code page, also what reading by
  // characters found: the first text's start and answer, then for more texts `chains`.
  struct Known {
    const char* searchedFrom = nullptr;
    const char* lastMatch = nullptr;
    int equal = -1;
    int equalByCharacters = -1;
    const char* firstStart = nullptr;
    bool firstFound = false;
    std::unique_ptr<Chains> chains;
  };
  bool equals(const char* c) const;  // whether the s.size() bytes at `c` match
  // The last place in [begin, end) where `s` starts, or nullptr.
  const char* lastOccurrence(const char* begin, const char* end);

  // Reading by characters (double-byte code pages). A character as a number that tells it from
  // every other: a lone byte (A..Z lowered where case doesn't count) as itself, a pair above
  // 0xFFFF; `size` is its bytes.
  std::uint32_t characterCode(const char* at, const char* end, std::size_t& size) const;
  bool equalsByCharacters(std::string_view c) const;
  // Whether `s` matches at a character of the text [start, end).
  bool containsByCharacters(Known& known, const char* start, const char* end);
  // Feeds the characters from `from` on, up to `until` (where a character may still end a
  // match that starts before `stop`), to the pattern; calls found(at) for each match at `at`.
  template <typename Found>
  void scan(const char* from, const char* stop, const char* end, Found&& found) const;

  std::string s_;
  std::string reversed_;  // s_ back to front, lowered where case doesn't count
  bool whole_;
  bool caseSensitive_;
  std::vector<char> scratch_;  // the bytes searched, back to front
  std::unordered_map<const char*, Known> known_;
  // Double-byte code pages: the code page, and `s` as characters with the failure function of
  // the Knuth-Morris-Pratt search over them.
  const deffile::CodePage* doubleByte_ = nullptr;
  std::vector<std::uint32_t> pattern_;
  std::vector<std::size_t> failure_;
};
