// The normaliser's SSE2 kernel: the block kernel of text/normalize_kernel.h on 128-bit
// registers, 16 bytes or 8 units per block.
#include "text/normalize_paths.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

// Defined ahead of the include so that it is already visible inside the kernel header.
#define CV_NORMALIZE_TARGET __attribute__((target("sse2")))
#include "text/normalize_kernel.h"

namespace plaintext::normalize_detail {
namespace {

struct Sse2Common {
  using V = __m128i;
  static constexpr bool kBitInstructions = false;
  static constexpr bool kCompaction = false;  // no byte shuffle before SSSE3
  static constexpr bool kSwapsLoads = false;
  using Mask = std::uint32_t;
  // The unaligned load accepts any address, so `p` need not sit on a 16-byte boundary.
  CV_NORMALIZE_TARGET static V Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  CV_NORMALIZE_TARGET static void Store(void* p, V v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
  }
  CV_NORMALIZE_TARGET static V Or(V a, V b) { return _mm_or_si128(a, b); }
  CV_NORMALIZE_TARGET static V And(V a, V b) { return _mm_and_si128(a, b); }
  // The first operand is the complemented one: (~a) & b, so the arguments cannot be swapped.
  CV_NORMALIZE_TARGET static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  // One bit per byte whatever the unit size, so a matching 16-bit unit sets two bits here but one
  // in Bits.
  CV_NORMALIZE_TARGET static Mask ByteBits(V mask) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
  }
  // Takes `b` where `mask` is set and `a` elsewhere, bit by bit, so each lane of `mask` must be
  // all ones or all zeros.
  CV_NORMALIZE_TARGET static V Blend(V a, V b, V mask) {
    return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
  }
};

struct Sse2Bytes : Sse2Common {
  using Unit = std::uint8_t;
  static constexpr unsigned kUnits = 16;
  CV_NORMALIZE_TARGET static V Splat(unsigned value) {
    return _mm_set1_epi8(static_cast<char>(value));
  }
  CV_NORMALIZE_TARGET static V Equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  // SSE2 compares bytes only as signed, which would put 0x80 and above below 32; the unsigned
  // minimum avoids that: 10 stays 10 and matches, 200 becomes 31 and does not. Zero matches too.
  CV_NORMALIZE_TARGET static V Controls(V v) {
    return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
  }
  // Lane i receives lane i + 1, and the last lane becomes zero.
  CV_NORMALIZE_TARGET static V Down(V v) { return _mm_srli_si128(v, 1); }
  CV_NORMALIZE_TARGET static Mask Bits(V mask) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
  }
  CV_NORMALIZE_TARGET static std::uint64_t PairBits(V a, V b) {
    return std::uint64_t{Bits(a)} | std::uint64_t{Bits(b)} << 16;
  }
};

struct Sse2Units : Sse2Common {
  using Unit = std::uint16_t;
  static constexpr unsigned kUnits = 8;
  CV_NORMALIZE_TARGET static V Splat(unsigned value) {
    return _mm_set1_epi16(static_cast<short>(value));
  }
  CV_NORMALIZE_TARGET static V Equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  // The saturating subtraction leaves 0 just for units up to 31: 31 gives 0, 32 gives 1.
  CV_NORMALIZE_TARGET static V Controls(V v) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(31)), _mm_setzero_si128());
  }
  CV_NORMALIZE_TARGET static V Down(V v) { return _mm_srli_si128(v, 2); }
  CV_NORMALIZE_TARGET static V SwapUnits(V v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  }
  // Signed packing keeps 0xFFFF (-1) as 0xFF, giving one bit per unit; the zero operand clears
  // bits 8 to 15.
  CV_NORMALIZE_TARGET static Mask Bits(V mask) {
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(mask, _mm_setzero_si128())));
  }
  // `a` fills bits 0 to 7 and `b` bits 8 to 15.
  CV_NORMALIZE_TARGET static std::uint64_t PairBits(V a, V b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
  }
};

}  // namespace

CV_NORMALIZE_TARGET std::size_t Sse2NormalizeBytes(std::uint8_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  // Sse2Bytes has internal linkage, so this instantiation stays local to the file.
  return KernelNormalize<Sse2Bytes>(text, count, options);
}

CV_NORMALIZE_TARGET std::size_t Sse2NormalizeUnits(std::uint16_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  return KernelNormalize<Sse2Units>(text, count, options);
}

}  // namespace plaintext::normalize_detail

#endif  // x86
