#include "bytefilter.h"

#include <cstdint>
#include <cstring>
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
// Thirty-two at a time where the processor has AVX2; the caller finishes the rest.
__attribute__((target("avx2"))) std::size_t keptPrefixAvx2(const unsigned char* p, std::size_t n) {
  const __m256i shift = _mm256_set1_epi8(0x15), top = _mm256_set1_epi8(static_cast<char>(0xEA));
  std::size_t j = 0;
  while (j + 32 <= n) {
    const __m256i v =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j)), shift);
    const unsigned keptMask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, top), top)));
    if (keptMask != 0xFFFFFFFFu) return j + static_cast<std::size_t>(__builtin_ctz(~keptMask));
    j += 32;
  }
  return j;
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
  std::size_t j = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (haveAvx2()) {
    j = keptPrefixAvx2(p, n);
    if (j + 32 <= n) return j;  // stopped at a byte that is not kept
  }
#endif
#if defined(__SSE2__)
  // Sixteen at a time: b - 0x15 (wrapping) is at most 0xEA exactly for a kept byte.
  const __m128i shift = _mm_set1_epi8(0x15), top = _mm_set1_epi8(static_cast<char>(0xEA));
  while (j + 16 <= n) {
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)), shift);
    const int keptMask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, top), top));
    if (keptMask != 0xFFFF) return j + static_cast<std::size_t>(__builtin_ctz(~keptMask & 0xFFFF));
    j += 16;
  }
#endif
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
