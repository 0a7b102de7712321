// Texts of Western languages mix ASCII with Latin-1 letters, each two bytes in UTF-8 (C2 or C3,
// then a continuation byte). In a code page whose bytes 0xA0..0xFF are U+00A0..U+00FF
// (windows-1252), blocks of such characters convert with SSSE3 shuffles, eight code page bytes
// or sixteen UTF-8 bytes at a time, where the processor has SSSE3; blocks holding anything else
// are left to the caller.
#pragma once

#include <cstddef>

namespace deffile::latin1 {

// Whether the processor takes the blocks (false on other machines).
bool haveBlocks();
// sameAsUtf8 over blocks of sixteen code page bytes of ASCII and 0xA0..0xFF, then one of eight,
// while the UTF-8 holds enough bytes for them; false as soon as they differ. Moves both past
// what it compared.
bool sameAsUtf8Blocks(const char*& aAt, std::size_t& aLeft, const char*& bAt, std::size_t& bLeft);
// writeFromUtf8 over blocks of sixteen UTF-8 bytes, then one of eight, holding ASCII and the
// two-byte forms of U+00A0..U+00FF only; stops at any other block. Moves both past what it
// wrote.
void writeFromUtf8Blocks(char*& outAt, const char*& pAt, std::size_t& left);

}  // namespace deffile::latin1
