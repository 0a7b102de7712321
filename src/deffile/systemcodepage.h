// What the system's own converter knows of a code page: the raw material CodePage builds its
// tables from. systemcodepage.cpp reads it the same way on every system, through the one place
// that asks the system: SystemConverter, on glibc's iconv in systemcodepage_posix.cpp and on
// Windows' own in systemcodepage_win.cpp.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace deffile {

// Stands for "no character" in a SystemCodePage.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

struct SystemCodePage {
  // The character of each byte read on its own; kNoCharacter for a byte that is none: one the
  // code page leaves undefined, or the first byte of a pair.
  std::array<char32_t, 256> bytes{};
  // The bytes that start a pair, in a double-byte code page (all from 0x80 on).
  std::array<bool, 256> leads{};
  // The character of each pair, at (lead - 0x80) * 256 + trail, kNoCharacter where the two bytes
  // make none; empty for a single-byte code page.
  std::vector<char32_t> pairs;
  // What the converter writes for characters it has to be asked about: a character that several
  // bytes or pairs give (the bytes it writes for it), and a character that no byte or pair gives
  // which it writes all the same, as a base letter and combining marks or as its close
  // neighbour. At most three bytes each.
  struct Write {
    char32_t character;
    std::string bytes;
  };
  std::vector<Write> writes;
};

// The system's converter for one code page.
class SystemConverter {
 public:
  // Raises Exception when the system has no converter for code page `number`.
  explicit SystemConverter(int number);
  ~SystemConverter();
  SystemConverter(const SystemConverter&) = delete;
  SystemConverter& operator=(const SystemConverter&) = delete;

  // The character byte `b` is on its own, kNoCharacter for none; `lead` tells whether it is a
  // byte that starts a pair.
  char32_t readByte(int b, bool& lead);
  // The characters of every pair `lead` starts, into `pairs` at (lead - 0x80) * 256 + trail,
  // kNoCharacter where the two bytes make none.
  void readPairs(int lead, std::vector<char32_t>& pairs);
  // The bytes the converter writes for `c`, empty where it writes none.
  std::string write(char32_t c);

 private:
  struct System;  // the system's own handles
  std::unique_ptr<System> system_;
};

// The description of Windows code page `number` (874, 1250 to 1258, 932, 936, 949 or 950), read
// from the system's converter. Raises Exception when the system has none for it.
SystemCodePage readSystemCodePage(int number);

}  // namespace deffile
