// The text scan's AVX2 loops, 64 bytes a step: UTF-8 checked by the pair tables
// (utf8_block_check.h), UTF-16 tested for surrogates, code-page bytes tested against the code
// page's set of undefined bytes by two table lookups, and dropped controls counted by two more,
// all in registers; the counts are kept per byte position and added up before they can overflow.
#include "hostside/text_facts/scan_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

#include "hostside/text_facts/dropped_controls.h"

#define CV_VECTOR_TARGET [[gnu::target("avx2,popcnt")]]

namespace cvhostside {
namespace {

struct Ops {
  using V = __m256i;
  static constexpr unsigned kWidth = 32;
  CV_VECTOR_TARGET static V Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  CV_VECTOR_TARGET static V Splat(unsigned byte) {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  CV_VECTOR_TARGET static V And(V a, V b) { return _mm256_and_si256(a, b); }
  CV_VECTOR_TARGET static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  CV_VECTOR_TARGET static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  CV_VECTOR_TARGET static V Table(const std::uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  CV_VECTOR_TARGET static V Lookup(V table, V v) { return _mm256_shuffle_epi8(table, v); }
  CV_VECTOR_TARGET static V HighNibbles(V v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  }
  // The block's bytes k up: within each lane by alignr, the low lane taking the top bytes of
  // `before` and the high lane those of the low lane.
  template <int kShift>
  CV_VECTOR_TARGET static V Prev(V v, V before) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 16 - kShift);
  }
  CV_VECTOR_TARGET static V SubSat(V a, V b) { return _mm256_subs_epu8(a, b); }
};

}  // namespace
}  // namespace cvhostside

#include "hostside/text_facts/utf8_block_check.h"

namespace cvhostside {
namespace {

constexpr std::size_t kStep = 64;

// 0xFF in each byte that the reader drops, 0 elsewhere.
CV_VECTOR_TARGET inline __m256i Dropped(__m256i block) {
  const __m256i hits = _mm256_and_si256(
      Ops::Lookup(Ops::Table(kDroppedByLow.data()), _mm256_and_si256(block, Ops::Splat(0x0F))),
      Ops::Lookup(Ops::Table(kDroppedByHigh.data()), Ops::HighNibbles(block)));
  return _mm256_xor_si256(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256()), Ops::Splat(0xFF));
}

// 0xFF in each byte that `set` (its rows) holds, 0 elsewhere: the row of the low nibble, the
// bit of the high one (none for ASCII).
CV_VECTOR_TARGET inline __m256i InSet(__m256i block, __m256i rows) {
  const __m256i hits =
      _mm256_and_si256(Ops::Lookup(rows, _mm256_and_si256(block, Ops::Splat(0x0F))),
                       Ops::Lookup(Ops::Table(kUpperByteBits), Ops::HighNibbles(block)));
  return _mm256_xor_si256(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256()), Ops::Splat(0xFF));
}

// Per-position counters, each byte 1 for every hit (a hit is 0xFF, subtracted), added into the
// 64-bit sums and cleared.
CV_VECTOR_TARGET inline __m256i Sum(__m256i sums, __m256i& lanes) {
  sums = _mm256_add_epi64(sums, _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
  lanes = _mm256_setzero_si256();
  return sums;
}

CV_VECTOR_TARGET inline unsigned long long Total(__m256i sums) {
  alignas(32) std::uint64_t parts[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums);
  return parts[0] + parts[1] + parts[2] + parts[3];
}

// At most two hits a step per byte position: the counters are added up every 127 steps.
constexpr std::size_t kStepsPerSum = 127;

// With kCounts the dropped controls are counted, without (a verdict) not.
template <bool kCounts>
CV_VECTOR_TARGET std::size_t Utf8Steps(const std::uint8_t* data, std::size_t size,
                                       const std::uint8_t* before, ScanTally& tally) {
  __m256i previous = Ops::Load(before);
  __m256i sums = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  const std::size_t steps = size / kStep;
  std::size_t g = 0;
  while (g < steps) {
    __m256i lanes = _mm256_setzero_si256();
    const std::size_t end = std::min(steps, g + kStepsPerSum);
    for (; g < end; ++g) {
      const __m256i a = Ops::Load(data + kStep * g);
      const __m256i b = Ops::Load(data + kStep * g + 32);
      const __m256i both = _mm256_or_si256(a, b);
      __m256i errors;
      const bool ascii = _mm256_movemask_epi8(both) == 0;
      if (ascii) {
        // ASCII: well-formed unless the bytes before end in a sequence that wants more.
        errors = Utf8OpenAtEnd<Ops>(previous);
      } else {
        errors = _mm256_or_si256(Utf8BlockErrors<Ops>(a, previous), Utf8BlockErrors<Ops>(b, a));
        high = _mm256_or_si256(high, both);
      }
      if (!_mm256_testz_si256(errors, errors)) break;
      if constexpr (kCounts) {
        lanes = _mm256_sub_epi8(_mm256_sub_epi8(lanes, Dropped(a)), Dropped(b));
      }
      previous = b;
      if constexpr (!kCounts) {
        // After ASCII, a verdict looks at a run of ASCII only for its top bits, two steps at a
        // time.
        while (ascii && g + 2 < end) {
          const std::uint8_t* next = data + kStep * (g + 1);
          const __m256i last = Ops::Load(next + 96);
          const __m256i any =
              _mm256_or_si256(_mm256_or_si256(Ops::Load(next), Ops::Load(next + 32)),
                              _mm256_or_si256(Ops::Load(next + 64), last));
          if (_mm256_movemask_epi8(any) != 0) break;
          g += 2;
          previous = last;
        }
      }
    }
    if constexpr (kCounts) sums = Sum(sums, lanes);
    if (g < end) break;
  }
  if constexpr (kCounts) tally.dropped += Total(sums);
  tally.nonAscii = tally.nonAscii || _mm256_movemask_epi8(high) != 0;
  return kStep * g;
}

std::size_t Utf8(const std::uint8_t* data, std::size_t size, const std::uint8_t* before,
                 bool counts, ScanTally& tally) {
  return counts ? Utf8Steps<true>(data, size, before, tally)
                : Utf8Steps<false>(data, size, before, tally);
}

// 16 UTF-16 units at `data` in little-endian order.
CV_VECTOR_TARGET inline __m256i LoadUnits(const std::uint8_t* data, bool big) {
  const __m256i units = Ops::Load(data);
  if (!big) return units;
  return _mm256_shuffle_epi8(
      units, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                              4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

CV_VECTOR_TARGET inline __m256i Surrogates(__m256i units) {
  return _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                            _mm256_set1_epi16(static_cast<short>(0xD800)));
}

// 1 in each 16-bit lane that holds a dropped control: a unit up to 31 is its low byte, whose
// high byte is 0 and never dropped, so a dropped unit's lane is 0x00FF, which the shift makes 1.
CV_VECTOR_TARGET inline __m256i DroppedUnits(__m256i units) {
  const __m256i max = _mm256_set1_epi16(31);
  const __m256i small = _mm256_cmpeq_epi16(_mm256_max_epu16(units, max), max);
  return _mm256_srli_epi16(_mm256_and_si256(Dropped(units), small), 7);
}

// Blocks of 16 units while none holds a surrogate, four at a time and then one at a time, the
// dropped controls counted per unit position in 16-bit lanes (at most one a block, so up to
// 32767 blocks a call).
CV_VECTOR_TARGET std::size_t Utf16Blocks(const std::uint8_t* data, std::size_t size, bool big,
                                         ScanTally& tally) {
  std::size_t blocks = size / 32;
  if (blocks > 32767) blocks = 32767;
  __m256i lanes = _mm256_setzero_si256();
  std::size_t k = 0;
  for (; blocks - k >= 4; k += 4) {
    const std::uint8_t* at = data + 32 * k;
    const __m256i u0 = LoadUnits(at, big);
    const __m256i u1 = LoadUnits(at + 32, big);
    const __m256i u2 = LoadUnits(at + 64, big);
    const __m256i u3 = LoadUnits(at + 96, big);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(Surrogates(u0), Surrogates(u1)),
                                        _mm256_or_si256(Surrogates(u2), Surrogates(u3)));
    if (!_mm256_testz_si256(any, any)) break;
    lanes = _mm256_add_epi16(
        lanes, _mm256_add_epi16(_mm256_add_epi16(DroppedUnits(u0), DroppedUnits(u1)),
                                _mm256_add_epi16(DroppedUnits(u2), DroppedUnits(u3))));
  }
  for (; k < blocks; ++k) {
    const __m256i units = LoadUnits(data + 32 * k, big);
    const __m256i any = Surrogates(units);
    if (!_mm256_testz_si256(any, any)) break;
    lanes = _mm256_add_epi16(lanes, DroppedUnits(units));
  }
  alignas(32) std::int32_t parts[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts),
                     _mm256_madd_epi16(lanes, _mm256_set1_epi16(1)));
  for (std::int32_t part : parts)
    tally.dropped += static_cast<std::uint32_t>(part);
  return 32 * k;
}

template <bool kWithSet>
CV_VECTOR_TARGET std::size_t CodePageSteps(const std::uint8_t* data, std::size_t size,
                                           const UpperByteSet* undefined, bool stopAtUndefined,
                                           ScanTally& tally) {
  const __m256i rows = kWithSet ? Ops::Table(undefined->rows) : _mm256_setzero_si256();
  __m256i droppedSums = _mm256_setzero_si256();
  __m256i foundSums = _mm256_setzero_si256();
  const std::size_t steps = size / kStep;
  std::size_t g = 0;
  while (g < steps) {
    __m256i dropped = _mm256_setzero_si256();
    __m256i found = _mm256_setzero_si256();
    const std::size_t end = std::min(steps, g + kStepsPerSum);
    for (; g < end; ++g) {
      const __m256i a = Ops::Load(data + kStep * g);
      const __m256i b = Ops::Load(data + kStep * g + 32);
      if constexpr (kWithSet) {
        const __m256i inA = InSet(a, rows);
        const __m256i inB = InSet(b, rows);
        if (stopAtUndefined) {
          const __m256i any = _mm256_or_si256(inA, inB);
          if (!_mm256_testz_si256(any, any)) break;
        }
        found = _mm256_sub_epi8(_mm256_sub_epi8(found, inA), inB);
      }
      dropped = _mm256_sub_epi8(_mm256_sub_epi8(dropped, Dropped(a)), Dropped(b));
    }
    droppedSums = Sum(droppedSums, dropped);
    if constexpr (kWithSet) foundSums = Sum(foundSums, found);
    if (g < end) break;
  }
  tally.dropped += Total(droppedSums);
  if constexpr (kWithSet) tally.undefined += Total(foundSums);
  return kStep * g;
}

std::size_t CodePage(const std::uint8_t* data, std::size_t size, const UpperByteSet* undefined,
                     bool stopAtUndefined, ScanTally& tally) {
  return undefined != nullptr ? CodePageSteps<true>(data, size, undefined, stopAtUndefined, tally)
                              : CodePageSteps<false>(data, size, nullptr, false, tally);
}

// Four steps at a time while they hold no byte from 0x80, then one step at a time.
CV_VECTOR_TARGET std::size_t AsciiSteps(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (; size - i >= 4 * kStep; i += 4 * kStep) {
    const std::uint8_t* at = data + i;
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(Ops::Load(at), Ops::Load(at + 32)),
                                        _mm256_or_si256(Ops::Load(at + 64), Ops::Load(at + 96))),
                        _mm256_or_si256(_mm256_or_si256(Ops::Load(at + 128), Ops::Load(at + 160)),
                                        _mm256_or_si256(Ops::Load(at + 192), Ops::Load(at + 224))));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  for (; size - i >= kStep; i += kStep) {
    const __m256i any = _mm256_or_si256(Ops::Load(data + i), Ops::Load(data + i + 32));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  return i;
}

}  // namespace

const ScanKernels kAvx2ScanKernels = {kStep, Utf8, Utf16Blocks, CodePage, AsciiSteps};

}  // namespace cvhostside

#else

namespace cvhostside {

const ScanKernels kAvx2ScanKernels = {0, nullptr, nullptr, nullptr, nullptr};

}  // namespace cvhostside

#endif  // x86-64
