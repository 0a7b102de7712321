// Texts of Western and Cyrillic languages mix ASCII with letters that are two bytes each in
// UTF-8. Where a code page holds those letters as one run of bytes up to 0xFF whose characters
// follow each other (windows-1252: 0xA0..0xFF, U+00A0..U+00FF; windows-1251: 0xC0..0xFF,
// А..я, U+0410..U+044F), blocks of such text convert with SSSE3 shuffles, eight code page bytes
// or sixteen UTF-8 bytes at a time, where the processor has SSSE3; blocks holding anything else
// are left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deffile::letters {

// The run: bytes `first`..0xFF are the characters `first + shift`..`0xFF + shift`, each of two
// bytes in UTF-8 (U+0080..U+07FF); `first` is 0x81 or more.
struct Run {
  unsigned char first = 0;
  std::uint16_t shift = 0;
};

// Whether the processor takes the blocks (false on other machines).
bool haveBlocks();
// sameAsUtf8 over blocks of sixteen code page bytes of ASCII and the run, then one of eight,
// while the UTF-8 holds enough bytes for them; false as soon as they differ. Moves both past
// what it compared.
bool sameAsUtf8Blocks(const Run& run, const char*& aAt, std::size_t& aLeft, const char*& bAt,
                      std::size_t& bLeft);
// writeFromUtf8 over blocks of sixteen UTF-8 bytes, then one of eight, holding ASCII and the
// two-byte forms of the run's characters only; stops at any other block. Moves both past what
// it wrote.
void writeFromUtf8Blocks(const Run& run, char*& outAt, const char*& pAt, std::size_t& left);

}  // namespace deffile::letters
