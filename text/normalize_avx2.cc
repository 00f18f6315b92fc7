// The normaliser's AVX2 kernel: the block kernel of text/normalize_kernel.h on 256-bit
// registers, 32 bytes or 16 units per block. Runs only where the processor has AVX2 and the bit
// instructions that come with it (BMI1, BMI2, POPCNT).
#include "text/normalize_paths.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define CV_NORMALIZE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#include "text/normalize_kernel.h"

namespace plaintext::normalize_detail {
namespace {

struct Avx2Common {
  using V = __m256i;
  static constexpr bool kBitInstructions = true;  // BMI1, BMI2 and POPCNT
  CV_NORMALIZE_TARGET static V Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  CV_NORMALIZE_TARGET static void Store(void* p, V v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  CV_NORMALIZE_TARGET static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  CV_NORMALIZE_TARGET static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  CV_NORMALIZE_TARGET static std::uint32_t ByteBits(V mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
  }
  CV_NORMALIZE_TARGET static V Blend(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
  // The high half moved to the low half, zeros above.
  CV_NORMALIZE_TARGET static V HighDown(V v) { return _mm256_permute2x128_si256(v, v, 0x81); }
};

struct Avx2Bytes : Avx2Common {
  using Unit = std::uint8_t;
  static constexpr unsigned kUnits = 32;
  CV_NORMALIZE_TARGET static V Splat(unsigned value) {
    return _mm256_set1_epi8(static_cast<char>(value));
  }
  CV_NORMALIZE_TARGET static V Equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  CV_NORMALIZE_TARGET static V Controls(V v) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(31)), v);
  }
  CV_NORMALIZE_TARGET static V Down(V v) { return _mm256_alignr_epi8(HighDown(v), v, 1); }
  CV_NORMALIZE_TARGET static std::uint32_t Bits(V mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
  }
};

struct Avx2Units : Avx2Common {
  using Unit = std::uint16_t;
  static constexpr unsigned kUnits = 16;
  CV_NORMALIZE_TARGET static V Splat(unsigned value) {
    return _mm256_set1_epi16(static_cast<short>(value));
  }
  CV_NORMALIZE_TARGET static V Equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  CV_NORMALIZE_TARGET static V Controls(V v) {
    return _mm256_cmpeq_epi16(_mm256_min_epu16(v, _mm256_set1_epi16(31)), v);
  }
  CV_NORMALIZE_TARGET static V Down(V v) { return _mm256_alignr_epi8(HighDown(v), v, 2); }
  // Packing puts units 0-7 in bytes 0-7 and units 8-15 in bytes 16-23 (each half twice).
  CV_NORMALIZE_TARGET static std::uint32_t Bits(V mask) {
    const auto bytes =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(mask, mask)));
    return (bytes & 0xFFu) | ((bytes >> 8) & 0xFF00u);
  }
};

}  // namespace

CV_NORMALIZE_TARGET std::size_t Avx2NormalizeBytes(std::uint8_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Bytes>(text, count, options);
}

CV_NORMALIZE_TARGET std::size_t Avx2NormalizeUnits(std::uint16_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Units>(text, count, options);
}

}  // namespace plaintext::normalize_detail

#endif  // x86
