// The text scan's AVX-512 loops (F and BW), one 64-byte register a step: UTF-8 checked by the
// pair tables (utf8_block_check.h), UTF-16 tested for surrogates, code-page bytes tested
// against the code page's set of undefined bytes and dropped controls found by nibble lookups,
// each test a mask whose hits are counted.
#include "hostside/text_facts/scan_kernels.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics start some results from an undefined register, which its
// uninitialized-use warnings take for a read of one once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <bit>

#include "hostside/text_facts/dropped_controls.h"

#define CV_VECTOR_TARGET [[gnu::target("avx512f,avx512bw,avx2,popcnt")]]

namespace cvhostside {
namespace {

struct Ops {
  using V = __m512i;
  static constexpr unsigned kWidth = 64;
  CV_VECTOR_TARGET static V Load(const void* p) { return _mm512_loadu_si512(p); }
  CV_VECTOR_TARGET static V Splat(unsigned byte) {
    return _mm512_set1_epi8(static_cast<char>(byte));
  }
  CV_VECTOR_TARGET static V And(V a, V b) { return _mm512_and_si512(a, b); }
  CV_VECTOR_TARGET static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  CV_VECTOR_TARGET static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  CV_VECTOR_TARGET static V Table(const std::uint8_t* p) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  CV_VECTOR_TARGET static V Lookup(V table, V v) { return _mm512_shuffle_epi8(table, v); }
  CV_VECTOR_TARGET static V HighNibbles(V v) {
    return _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
  }
  // The block's bytes k up: the lanes one up (the lowest taking the top lane of `before`), then
  // each lane's top k bytes put below the next lane's bytes by alignr.
  template <int kShift>
  CV_VECTOR_TARGET static V Prev(V v, V before) {
    return _mm512_alignr_epi8(v, _mm512_alignr_epi64(v, before, 6), 16 - kShift);
  }
  CV_VECTOR_TARGET static V SubSat(V a, V b) { return _mm512_subs_epu8(a, b); }
};

}  // namespace
}  // namespace cvhostside

#include "hostside/text_facts/utf8_block_check.h"

namespace cvhostside {
namespace {

constexpr std::size_t kStep = 64;

// The bytes of `block` whose nibbles' table entries share a bit.
CV_VECTOR_TARGET inline std::uint64_t NibbleHits(__m512i block, __m512i byLow, __m512i byHigh) {
  return _mm512_test_epi8_mask(Ops::Lookup(byLow, Ops::And(block, Ops::Splat(0x0F))),
                               Ops::Lookup(byHigh, Ops::HighNibbles(block)));
}

// The bytes that the reader drops.
CV_VECTOR_TARGET inline std::uint64_t Dropped(__m512i block) {
  return NibbleHits(block, Ops::Table(kDroppedByLow.data()), Ops::Table(kDroppedByHigh.data()));
}

CV_VECTOR_TARGET inline unsigned Count(std::uint64_t mask) {
  return static_cast<unsigned>(std::popcount(mask));
}

// With kCounts the dropped controls are counted, without (a verdict) not.
template <bool kCounts>
CV_VECTOR_TARGET std::size_t Utf8Steps(const std::uint8_t* data, std::size_t size,
                                       const std::uint8_t* before, ScanTally& tally) {
  // The 32 bytes before, in the top half: Prev reads only the last three.
  __m512i previous = _mm512_inserti64x4(
      _mm512_setzero_si512(), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before)), 1);
  unsigned long long dropped = 0;
  std::uint64_t high = 0;
  const std::size_t steps = size / kStep;
  std::size_t g = 0;
  for (; g < steps; ++g) {
    const __m512i block = Ops::Load(data + kStep * g);
    const std::uint64_t upper = _mm512_movepi8_mask(block);
    // ASCII is well-formed unless the bytes before end in a sequence that wants more.
    const __m512i errors =
        upper == 0 ? Utf8OpenAtEnd<Ops>(previous) : Utf8BlockErrors<Ops>(block, previous);
    if (_mm512_test_epi8_mask(errors, errors) != 0) break;
    high |= upper;
    if constexpr (kCounts) dropped += Count(Dropped(block));
    previous = block;
    if constexpr (!kCounts) {
      // After ASCII, a verdict looks at a run of ASCII only for its top bits, four steps at a
      // time.
      while (upper == 0 && g + 4 < steps) {
        const std::uint8_t* next = data + kStep * (g + 1);
        const __m512i last = Ops::Load(next + 192);
        const __m512i any = Ops::Or(Ops::Or(Ops::Load(next), Ops::Load(next + 64)),
                                    Ops::Or(Ops::Load(next + 128), last));
        if (_mm512_movepi8_mask(any) != 0) break;
        g += 4;
        previous = last;
      }
    }
  }
  if constexpr (kCounts) tally.dropped += dropped;
  tally.nonAscii = tally.nonAscii || high != 0;
  return kStep * g;
}

std::size_t Utf8(const std::uint8_t* data, std::size_t size, const std::uint8_t* before,
                 bool counts, ScanTally& tally) {
  return counts ? Utf8Steps<true>(data, size, before, tally)
                : Utf8Steps<false>(data, size, before, tally);
}

// 32 UTF-16 units at `data` in little-endian order.
CV_VECTOR_TARGET inline __m512i LoadUnits(const std::uint8_t* data, bool big) {
  const __m512i units = Ops::Load(data);
  if (!big) return units;
  return _mm512_shuffle_epi8(units, _mm512_broadcast_i32x4(_mm_setr_epi8(
                                        1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)));
}

CV_VECTOR_TARGET inline std::uint32_t Surrogates(__m512i units) {
  return _mm512_cmpeq_epi16_mask(
      _mm512_and_si512(units, _mm512_set1_epi16(static_cast<short>(0xF800))),
      _mm512_set1_epi16(static_cast<short>(0xD800)));
}

// The units that hold a dropped control: a unit up to 31 is its low byte, with a high byte of 0.
CV_VECTOR_TARGET inline std::uint32_t DroppedUnits(__m512i units) {
  const __m512i hits =
      Ops::And(Ops::Lookup(Ops::Table(kDroppedByLow.data()), Ops::And(units, Ops::Splat(0x0F))),
               Ops::Lookup(Ops::Table(kDroppedByHigh.data()), Ops::HighNibbles(units)));
  return _mm512_test_epi16_mask(hits, _mm512_set1_epi16(0x00FF)) &
         _mm512_testn_epi16_mask(units, _mm512_set1_epi16(static_cast<short>(0xFF00)));
}

// Blocks of 32 units while none holds a surrogate.
CV_VECTOR_TARGET std::size_t Utf16Blocks(const std::uint8_t* data, std::size_t size, bool big,
                                         ScanTally& tally) {
  const std::size_t blocks = size / kStep;
  unsigned long long dropped = 0;
  std::size_t k = 0;
  for (; k < blocks; ++k) {
    const __m512i units = LoadUnits(data + kStep * k, big);
    if (Surrogates(units) != 0) break;
    dropped += Count(DroppedUnits(units));
  }
  tally.dropped += dropped;
  return kStep * k;
}

template <bool kWithSet>
CV_VECTOR_TARGET std::size_t CodePageSteps(const std::uint8_t* data, std::size_t size,
                                           const UpperByteSet* undefined, bool stopAtUndefined,
                                           ScanTally& tally) {
  const __m512i rows = kWithSet ? Ops::Table(undefined->rows) : _mm512_setzero_si512();
  const std::size_t steps = size / kStep;
  unsigned long long dropped = 0;
  unsigned long long found = 0;
  std::size_t g = 0;
  for (; g < steps; ++g) {
    const __m512i block = Ops::Load(data + kStep * g);
    if constexpr (kWithSet) {
      const std::uint64_t in = NibbleHits(block, rows, Ops::Table(kUpperByteBits));
      if (stopAtUndefined && in != 0) break;
      found += Count(in);
    }
    dropped += Count(Dropped(block));
  }
  tally.dropped += dropped;
  if constexpr (kWithSet) tally.undefined += found;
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
    const __m512i any = Ops::Or(Ops::Or(Ops::Load(at), Ops::Load(at + 64)),
                                Ops::Or(Ops::Load(at + 128), Ops::Load(at + 192)));
    if (_mm512_movepi8_mask(any) != 0) break;
  }
  for (; size - i >= kStep; i += kStep) {
    if (_mm512_movepi8_mask(Ops::Load(data + i)) != 0) break;
  }
  return i;
}

}  // namespace

const ScanKernels kAvx512ScanKernels = {kStep, Utf8, Utf16Blocks, CodePage, AsciiSteps};

}  // namespace cvhostside

#else

namespace cvhostside {

const ScanKernels kAvx512ScanKernels = {0, nullptr, nullptr, nullptr, nullptr};

}  // namespace cvhostside

#endif  // x86-64
