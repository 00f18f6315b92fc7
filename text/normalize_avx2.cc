// The normaliser's AVX2 kernel: the block kernel of text/normalize_kernel.h on 256-bit
// registers, 32 bytes or 16 units per block. Runs only where the processor has AVX2 and the bit
// instructions that come with it (BMI1, BMI2, POPCNT). On x86-64 also the AVX-512 path: the same
// kernel with passes 1 and 2 compacted 64 bytes at a time by AVX-512 VBMI2.
#include "text/normalize_paths.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#define CV_NORMALIZE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#include "text/normalize_kernel.h"

namespace plaintext::normalize_detail {
namespace {

// Compaction by a mask of units to drop, one 128-bit lane at a time. Bytes: each group of 8
// bytes is packed by a shuffle from kPack8 (index: the group's mask), the second group's
// bytes are then moved up against the first's by one from kJoin (index: bytes kept in the
// first group). Units: each lane of 8 units is packed by one shuffle from kPack16.
constexpr auto kPack8 = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i & 1u) == 0) table[mask] |= std::uint64_t{i} << (8 * kept++);
    }
  }
  return table;
}();

struct Lane {
  alignas(16) std::uint8_t bytes[16];
};

constexpr auto kJoin = [] {
  std::array<Lane, 9> table{};
  for (unsigned first = 0; first <= 8; ++first) {
    for (unsigned i = 0; i < 16; ++i)
      table[first].bytes[i] = static_cast<std::uint8_t>(i < first ? i : (i - first + 8) & 15);
  }
  return table;
}();

constexpr auto kPack16 = [] {
  std::array<Lane, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i & 1u) != 0) continue;
      table[mask].bytes[2 * kept] = static_cast<std::uint8_t>(2 * i);
      table[mask].bytes[2 * kept + 1] = static_cast<std::uint8_t>(2 * i + 1);
      ++kept;
    }
  }
  return table;
}();

struct Avx2Common {
  using V = __m256i;
  static constexpr bool kBitInstructions = true;  // BMI1, BMI2 and POPCNT
  static constexpr bool kCompaction = true;
  static constexpr bool kSwapsLoads = false;
  using Mask = std::uint32_t;
  CV_NORMALIZE_TARGET static V Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  CV_NORMALIZE_TARGET static void Store(void* p, V v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  CV_NORMALIZE_TARGET static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  CV_NORMALIZE_TARGET static V And(V a, V b) { return _mm256_and_si256(a, b); }
  CV_NORMALIZE_TARGET static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  CV_NORMALIZE_TARGET static Mask ByteBits(V mask) {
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
  CV_NORMALIZE_TARGET static Mask Bits(V mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
  }
  CV_NORMALIZE_TARGET static std::uint64_t PairBits(V a, V b) {
    return std::uint64_t{Bits(a)} | std::uint64_t{Bits(b)} << 32;
  }
  // All-ones bytes where bits has its bit set.
  CV_NORMALIZE_TARGET static V Expand(Mask bits) {
    const V spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const V select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
  }
  // Stores the bytes of v whose bits in drop are clear at out, in order; returns how many.
  // Writes 32 bytes at out.
  CV_NORMALIZE_TARGET static unsigned StoreCompacted(Unit* out, V v, Mask drop) {
    const unsigned low = PackLane(out, _mm256_castsi256_si128(v), drop & 0xFFFFu);
    return low + PackLane(out + low, _mm256_extracti128_si256(v, 1), drop >> 16);
  }
  CV_NORMALIZE_TARGET static unsigned PackLane(Unit* out, __m128i lane, std::uint32_t drop) {
    const std::uint32_t first = drop & 0xFFu;
    const __m128i order =
        _mm_set_epi64x(static_cast<long long>(kPack8[drop >> 8] + 0x0808080808080808ull),
                       static_cast<long long>(kPack8[first]));
    const auto keptFirst = 8u - static_cast<unsigned>(std::popcount(first));
    const __m128i packed =
        _mm_shuffle_epi8(_mm_shuffle_epi8(lane, order),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kJoin[keptFirst].bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    return 16u - static_cast<unsigned>(std::popcount(drop));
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
  CV_NORMALIZE_TARGET static V SwapUnits(V v) {
    return _mm256_shuffle_epi8(
        v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                            7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  }
  // Packing puts units 0-7 in bytes 0-7 and units 8-15 in bytes 16-23 (each half twice).
  CV_NORMALIZE_TARGET static Mask Bits(V mask) {
    const auto bytes =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(mask, mask)));
    return (bytes & 0xFFu) | ((bytes >> 8) & 0xFF00u);
  }
  // Packing a and b gives the units 0-7 of a, 0-7 of b, 8-15 of a, 8-15 of b; the permutation
  // puts the quarters in order.
  CV_NORMALIZE_TARGET static std::uint64_t PairBits(V a, V b) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8)));
  }
  // All-ones units where bits has its bit set.
  CV_NORMALIZE_TARGET static V Expand(Mask bits) {
    const V spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    const V select = _mm256_setr_epi8(1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64, -128, -128, 1,
                                      1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64, -128, -128);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
  }
  // Stores the units of v whose bits in drop are clear at out, in order; returns how many.
  // Writes 16 units at out.
  CV_NORMALIZE_TARGET static unsigned StoreCompacted(Unit* out, V v, Mask drop) {
    const unsigned low = PackLane(out, _mm256_castsi256_si128(v), drop & 0xFFu);
    return low + PackLane(out + low, _mm256_extracti128_si256(v, 1), (drop >> 8) & 0xFFu);
  }
  CV_NORMALIZE_TARGET static unsigned PackLane(Unit* out, __m128i lane, std::uint32_t drop) {
    const __m128i packed = _mm_shuffle_epi8(
        lane, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack16[drop].bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    return 8u - static_cast<unsigned>(std::popcount(drop));
  }
};

#if defined(__x86_64__)

#define CV_AVX512_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

// Passes 1 and 2 with AVX-512 (F, BW and VBMI2), 64 bytes a block: the units that pass 1 drops
// or pass 2 takes out (an LF right after a CR) are masked out and the rest compacted in a
// register, every LF or separator that stays written as a CR. A block with a control that pass
// 1 drops goes through the scalar machine, which keeps the state across it. Only for the
// standard control mask (every control but tab, LF and CR dropped); any other mask takes
// KernelSweep's way.
struct CompressLineEnds {
  template <typename Ops, bool kSwapped>
  CV_AVX512_TARGET static std::size_t Sweep(typename Ops::Unit* text, std::size_t count,
                                            const Settings& settings) {
    using Unit = typename Ops::Unit;
    if ((settings.dropMask | (1u << kTab) | (1u << kLf) | (1u << kCr)) != kControlValueMask) {
      return KernelLineEnds::Sweep<Ops, kSwapped>(text, count, settings);
    }
    constexpr std::size_t kBlock = 64 / sizeof(Unit);
    Machine<Unit, false, false, kSwapped> m(text, settings);
    std::size_t read = 0;
    std::size_t written = 0;
    std::uint64_t previousCr = 0;
    const __m512i swap =
        _mm512_set_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10,
                        11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5,
                        2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    while (count - read >= kBlock) {
      __m512i v = _mm512_loadu_si512(text + read);
      if constexpr (kSwapped) v = _mm512_shuffle_epi8(v, swap);
      std::uint64_t cr, lf, dropped;
      __m512i kept;
      if constexpr (sizeof(Unit) == 1) {
        cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(kCr));
        lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(kLf));
        // Controls but CR and LF; tab, NUL and 28 among them stay (tabs are few, so the
        // test for them waits until there is some control).
        dropped = _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(31)) & ~(cr | lf);
        if (dropped != 0) {
          dropped &=
              ~(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(kTab)) |
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(28)) | _mm512_testn_epi8_mask(v, v));
        }
        // Every LF that stays becomes a CR.
        kept = _mm512_mask_mov_epi8(v, lf, _mm512_set1_epi8(kCr));
      } else {
        const std::uint64_t lineSeparators =
            _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(static_cast<short>(kLineSeparator)));
        const std::uint64_t paragraphSeparators =
            _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(static_cast<short>(kParagraphSeparator)));
        const std::uint64_t crs = _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(kCr));
        const std::uint64_t lfs = _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(kLf));
        dropped = _mm512_cmple_epu16_mask(v, _mm512_set1_epi16(31)) & ~(crs | lfs);
        if (dropped != 0) {
          dropped &=
              ~(_mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(kTab)) |
                _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(28)) | _mm512_testn_epi16_mask(v, v));
        }
        // A line separator is an LF, a paragraph separator a CR.
        cr = crs | paragraphSeparators;
        lf = lfs | lineSeparators;
        kept = _mm512_mask_mov_epi16(v, static_cast<__mmask32>(lf | paragraphSeparators),
                                     _mm512_set1_epi16(kCr));
      }
      if (dropped != 0) {
        m.written = written;
        m.previousCr = previousCr != 0;
        m.FeedRange(read, read + kBlock);
        written = m.written;
        previousCr = m.previousCr ? 1u : 0u;
        read += kBlock;
        continue;
      }
      // An LF right after a CR is taken out (for the first unit, the CR ends the block before).
      const std::uint64_t out = lf & ((cr << 1) | previousCr);
      previousCr = (cr >> (kBlock - 1)) & 1u;
      // The compacted block lands at the write index, which never passes the block's start.
      if constexpr (sizeof(Unit) == 1) {
        _mm512_storeu_si512(text + written, _mm512_maskz_compress_epi8(~out, kept));
      } else {
        _mm512_storeu_si512(text + written,
                            _mm512_maskz_compress_epi16(static_cast<__mmask32>(~out), kept));
      }
      written += kBlock - static_cast<std::size_t>(std::popcount(out));
      read += kBlock;
    }
    m.written = written;
    m.previousCr = previousCr != 0;
    m.FeedRange(read, count);
    return m.Finish();
  }
};

#endif  // x86-64

}  // namespace

CV_NORMALIZE_TARGET std::size_t Avx2NormalizeBytes(std::uint8_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Bytes>(text, count, options);
}

CV_NORMALIZE_TARGET std::size_t Avx2NormalizeUnits(std::uint16_t* text, std::size_t count,
                                                   const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Units>(text, count, options);
}

#if defined(__x86_64__)

CV_AVX512_TARGET std::size_t Avx512NormalizeBytes(std::uint8_t* text, std::size_t count,
                                                  const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Bytes, CompressLineEnds>(text, count, options);
}

CV_AVX512_TARGET std::size_t Avx512NormalizeUnits(std::uint16_t* text, std::size_t count,
                                                  const NormalizeOptions& options) noexcept {
  return KernelNormalize<Avx2Units, CompressLineEnds>(text, count, options);
}

#endif  // x86-64

}  // namespace plaintext::normalize_detail

#endif  // x86
