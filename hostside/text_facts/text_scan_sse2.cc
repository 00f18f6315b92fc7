// The text scan's SSE2 loops, 16 bytes a block: blocks of ASCII (UTF-8) and of units without
// surrogates (UTF-16) taken whole, the dropped controls of a block counted by comparisons with
// the values that are kept. Without a byte shuffle there is no table lookup: UTF-8 with bytes
// from 0x80 goes byte by byte, and a code-page block's bytes from 0x80 are tested one by one.
#include "hostside/text_facts/scan_kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "hostside/text_facts/dropped_controls.h"

namespace cvhostside {
namespace {

constexpr std::size_t kBlock = 16;

// 0xFF in each byte of `block` that the reader drops.
inline __m128i DroppedLanes(__m128i block) {
  const __m128i control = _mm_cmpeq_epi8(
      _mm_and_si128(block, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_setzero_si128());
  __m128i kept = _mm_setzero_si128();
  for (std::uint8_t value : kKeptBelow32)
    kept = _mm_or_si128(kept, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(value))));
  return _mm_andnot_si128(kept, control);
}

inline unsigned CountOnes(unsigned mask) {
  return static_cast<unsigned>(__builtin_popcount(mask));
}

std::size_t Utf8(const std::uint8_t* data, std::size_t size, const std::uint8_t* before,
                 bool counts, ScanTally& tally) {
  // Only ASCII is taken, after bytes that leave no sequence open.
  if ((before[29] | before[30] | before[31]) >= 0x80) return 0;
  std::size_t i = 0;
  for (; size - i >= kBlock; i += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    if (_mm_movemask_epi8(block) != 0) break;
    if (counts) {
      tally.dropped += CountOnes(static_cast<unsigned>(_mm_movemask_epi8(DroppedLanes(block))));
    }
  }
  return i;
}

// Eight units as little-endian.
inline __m128i Units(const std::uint8_t* data, bool big) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  return big ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}

std::size_t Utf16(const std::uint8_t* data, std::size_t size, bool big, ScanTally& tally) {
  std::size_t i = 0;
  for (; size - i >= kBlock; i += kBlock) {
    const __m128i units = Units(data + i, big);
    const __m128i surrogates =
        _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))),
                        _mm_set1_epi16(static_cast<short>(0xD800)));
    if (_mm_movemask_epi8(surrogates) != 0) break;
    // A dropped unit is below 32 (its high byte 0) and not kept; each one sets two mask bits.
    const __m128i small = _mm_cmpeq_epi16(
        _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFFE0))), _mm_setzero_si128());
    __m128i kept = _mm_setzero_si128();
    for (std::uint8_t value : kKeptBelow32)
      kept = _mm_or_si128(kept, _mm_cmpeq_epi16(units, _mm_set1_epi16(value)));
    tally.dropped +=
        CountOnes(static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(kept, small)))) / 2;
  }
  return i;
}

std::size_t CodePage(const std::uint8_t* data, std::size_t size, const UpperByteSet* undefined,
                     bool stopAtUndefined, ScanTally& tally) {
  // The dropped controls added up in two 64-bit lanes, a 1 for each.
  __m128i sums = _mm_setzero_si128();
  std::size_t i = 0;
  for (; size - i >= kBlock; i += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    if (undefined != nullptr) {
      unsigned found = 0;
      for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0;
           high &= high - 1) {
        found += undefined->Has(data[i + static_cast<unsigned>(__builtin_ctz(high))]) ? 1 : 0;
      }
      if (found != 0 && stopAtUndefined) break;
      tally.undefined += found;
    }
    const __m128i ones = _mm_and_si128(DroppedLanes(block), _mm_set1_epi8(1));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(ones, _mm_setzero_si128()));
  }
  std::uint64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
  tally.dropped += lanes[0] + lanes[1];
  return i;
}

std::size_t Ascii(const std::uint8_t* data, std::size_t size) {
  auto load = [data](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  std::size_t i = 0;
  for (; size - i >= 4 * kBlock; i += 4 * kBlock) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; size - i >= kBlock; i += kBlock) {
    if (_mm_movemask_epi8(load(i)) != 0) break;
  }
  return i;
}

}  // namespace

const ScanKernels kSse2ScanKernels = {kBlock, Utf8, Utf16, CodePage, Ascii};

}  // namespace cvhostside

#else

namespace cvhostside {

const ScanKernels kSse2ScanKernels = {0, nullptr, nullptr, nullptr, nullptr};

}  // namespace cvhostside

#endif  // x86-64
