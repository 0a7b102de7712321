// The test of the search window's String Value search, in time that grows with the bytes of the
// table's texts, however many entries share them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Whether texts match one search text `s`: equal to it (`whole`) or holding it, with or without
// case (lower-casing touches A..Z only). An empty `s` is held by no text.
//
// The texts of a table may share their bytes: entries with the same text, and texts that
// overlap so that each ends at the same 0 byte as a longer one. The table hands them out as
// views of the same bytes, so the matcher knows them by the address of their end: bytes are
// looked at once whatever the number of texts that share them, for as long as they stay as they
// are (one search over a table that does not change meanwhile). Each search inside them is
// linear too (the C library's memmem, on a copy with A..Z lowered where case doesn't count).
class TextMatcher {
 public:
  TextMatcher(std::string_view s, bool whole, bool caseSensitive);
  bool matches(std::string_view c);

 private:
  // What is known of the texts that end at one address: of the places from `searchedFrom` on,
  // the last where `s` starts (nullptr: none); for `whole`, whether the text of the length of
  // `s` there equals it (-1: not looked at).
  struct Known {
    const char* searchedFrom = nullptr;
    const char* lastMatch = nullptr;
    int equal = -1;
  };
  bool equals(const char* c) const;  // whether the s.size() bytes at `c` match
  // The last place in [begin, end) where `s` starts, or nullptr.
  const char* lastOccurrence(const char* begin, const char* end);

  std::string s_;
  std::string reversed_;  // s_ back to front, lowered where case doesn't count
  bool whole_;
  bool caseSensitive_;
  std::vector<char> scratch_;  // the bytes searched, back to front
  std::unordered_map<const char*, Known> known_;
};
