#include <cstdint>
#include <cstring>

#include "deffile/deffile.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace deffile {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// True when all eight bytes of `w` are kept: none below 0x15.
inline bool allKept(std::uint64_t w) {
  return ((w - 0x15 * kOnes) & ~w & kHighs) == 0;  // the high bit of a byte < 0x15
}

inline bool kept(unsigned char b) {
  return b >= 0x15;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// Thirty-two at a time where the processor has AVX2, for n >= 32: the last block ends at n,
// overlapping the one before it (whose bytes were all kept), so that no byte is left to look at
// one by one.
__attribute__((target("avx2"))) std::size_t keptRunAvx2(const unsigned char* p, std::size_t n) {
  const __m256i shift = _mm256_set1_epi8(0x15), top = _mm256_set1_epi8(static_cast<char>(0xEA));
  for (std::size_t j = 0;; j += 32) {
    if (j + 32 > n) j = n - 32;
    const __m256i v =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j)), shift);
    const auto notKept = ~static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, top), top)));
    if (notKept != 0) return j + static_cast<std::size_t>(__builtin_ctz(notKept));
    if (j + 32 == n) return n;
  }
}
bool haveAvx2() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return have;
}
}  // namespace
#endif

std::size_t keptRun(std::string_view in) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
#if defined(__x86_64__) && defined(__GNUC__)
  if (n >= 32 && haveAvx2()) return keptRunAvx2(p, n);
#endif
#if defined(__SSE2__)
  // Sixteen at a time: b - 0x15 (wrapping) is at most 0xEA exactly for a kept byte. The last
  // block ends at n, as above; a text of 8 to 15 bytes is two blocks of eight.
  const __m128i shift = _mm_set1_epi8(0x15), top = _mm_set1_epi8(static_cast<char>(0xEA));
  const auto notKept = [&](__m128i bytes) {
    const __m128i v = _mm_sub_epi8(bytes, shift);
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, top), top)));
  };
  if (n >= 16) {
    for (std::size_t j = 0;; j += 16) {
      if (j + 16 > n) j = n - 16;
      if (const unsigned mask =
              notKept(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j))) & 0xFFFF;
          mask != 0)
        return j + static_cast<std::size_t>(__builtin_ctz(mask));
      if (j + 16 == n) return n;
    }
  }
  if (n >= 8) {
    for (const std::size_t j : {std::size_t{0}, n - 8})
      if (const unsigned mask =
              notKept(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + j))) & 0xFF;
          mask != 0)
        return j + static_cast<std::size_t>(__builtin_ctz(mask));
    return n;
  }
#endif
  std::size_t j = 0;
  while (j + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, p + j, 8);
    if (!allKept(w)) break;
    j += 8;
  }
  while (j < n && kept(p[j])) ++j;
  return j;
}

}  // namespace deffile
