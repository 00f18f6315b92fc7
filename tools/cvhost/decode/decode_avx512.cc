// The decoders' AVX-512 kernels: the block kernel of decode_kernel.h on 512-bit registers, 64
// bytes or units a block, with UTF-8 checked in registers, and UTF-16 and code-page bytes
// converted sixteen at a time, each one's UTF-8 made in a 32-bit lane (from the table by byte
// permutes, VBMI) and the bytes that count packed together by a byte compress (VBMI2); the
// multi-byte sets' windows a span at a time, their starts and pairs packed by compresses.
#include "tools/cvhost/decode/decode_paths.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics start many results from an undefined register, which its
// -Wmaybe-uninitialized takes for a read of one once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#define CV_DECODE_TARGET [[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")]]
#include "tools/cvhost/decode/decode_kernel.h"

namespace cvhost::decode {
namespace {

// Copies between the bytes a code-page table changes, 32 bytes at a time: most runs of ASCII
// between them are shorter, and a 64-byte move that crosses two cache lines costs more.
struct Avx2Copy {
  static constexpr unsigned kWidth = 32;
  CV_DECODE_TARGET static __m256i Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  CV_DECODE_TARGET static void Store(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
};

// For each byte of a block reordered for TableBlock, the byte of the block it takes.
alignas(64) constexpr auto kTranspose = [] {
  std::array<std::uint8_t, 64> order{};
  for (unsigned lane = 0; lane < 4; ++lane) {
    for (unsigned group = 0; group < 4; ++group) {
      for (unsigned d = 0; d < 4; ++d)
        order[16 * lane + 4 * group + d] = static_cast<std::uint8_t>(16 * group + 4 * lane + d);
    }
  }
  return order;
}();

// The byte pairs that start at each byte of a window, as 16-bit units (first byte low): for
// the window's first 32 bytes and for its last 32, from the window and the window one byte on.
alignas(64) constexpr auto kPairOrder = [] {
  std::array<std::array<std::uint8_t, 64>, 2> order{};
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned j = 0; j < 32; ++j) {
      order[half][2 * j] = static_cast<std::uint8_t>(32 * half + j);
      order[half][2 * j + 1] = static_cast<std::uint8_t>(64 + 32 * half + j);
    }
  }
  return order;
}();

struct Avx512Ops {
  using V = __m512i;
  static constexpr unsigned kWidth = 64;
  static constexpr bool kChecksUtf8 = true;
  using Copy = Avx2Copy;
  CV_DECODE_TARGET static V Load(const void* p) { return _mm512_loadu_si512(p); }
  CV_DECODE_TARGET static void Store(void* p, V v) { _mm512_storeu_si512(p, v); }
  CV_DECODE_TARGET static V Splat(unsigned byte) {
    return _mm512_set1_epi8(static_cast<char>(byte));
  }
  CV_DECODE_TARGET static V Equal(V a, V b) {
    return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b));
  }
  CV_DECODE_TARGET static V Greater(V a, V b) {
    return _mm512_movm_epi8(_mm512_cmpgt_epi8_mask(a, b));
  }
  CV_DECODE_TARGET static V And(V a, V b) { return _mm512_and_si512(a, b); }
  CV_DECODE_TARGET static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  CV_DECODE_TARGET static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  CV_DECODE_TARGET static std::uint64_t Bits(V v) { return _mm512_movepi8_mask(v); }
  // The packs work within each 128-bit lane; the permutation puts the units in order.
  CV_DECODE_TARGET static V PackUnits(V a, V b) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                    _mm512_packus_epi16(a, b));
  }
  CV_DECODE_TARGET static std::uint64_t NotAsciiUnits(V a, V b) {
    const V high = _mm512_set1_epi16(static_cast<short>(0xFF80));
    return static_cast<std::uint64_t>(_mm512_test_epi16_mask(a, high)) |
           static_cast<std::uint64_t>(_mm512_test_epi16_mask(b, high)) << 32;
  }
  CV_DECODE_TARGET static bool AnyNotAscii(V a, V b) {
    return _mm512_test_epi16_mask(_mm512_or_si512(a, b),
                                  _mm512_set1_epi16(static_cast<short>(0xFF80))) != 0;
  }
  CV_DECODE_TARGET static V Table(const std::uint8_t* p) {
    return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
  }
  CV_DECODE_TARGET static V Lookup(V table, V v) { return _mm512_shuffle_epi8(table, v); }
  CV_DECODE_TARGET static V HighNibbles(V v) {
    return _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
  }
  // The block's bytes k up: the lanes one up (the lowest taking the top lane of `before`), then
  // each lane's top k bytes put below the next lane's bytes by alignr.
  template <int kShift>
  CV_DECODE_TARGET static V Prev(V v, V before) {
    return _mm512_alignr_epi8(v, _mm512_alignr_epi64(v, before, 6), 16 - kShift);
  }
  CV_DECODE_TARGET static V SubSat(V a, V b) { return _mm512_subs_epu8(a, b); }
  CV_DECODE_TARGET static bool AllZero(V v) { return _mm512_test_epi8_mask(v, v) == 0; }

  // A code-page block: the UTF-8 of each byte made in a 32-bit lane, from three lookups of the
  // table's bytes from 0x80 (one for each byte of their UTF-8), then packed as UTF-16 is.
  static constexpr bool kWideTable = true;
  template <LineEnds kMode>
  CV_DECODE_TARGET static char* TableBlock(const ByteTable& table, const std::uint8_t* src,
                                           char* out) {
    // The bytes reordered so that the unpacks below give the lanes of byte 0 to 15, 16 to 31,
    // 32 to 47 and 48 to 63 in turn: byte 16L + 4j + d of x is byte 16j + 4L + d of the block.
    const V x = _mm512_permutexvar_epi8(_mm512_load_si512(kTranspose.data()), Load(src));
    const __mmask64 high = _mm512_movepi8_mask(x);
    const __mmask64 cr = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r'));
    V low = x;
    if constexpr (kMode == LineEnds::kLf) low = _mm512_mask_mov_epi8(x, cr, _mm512_set1_epi8('\n'));
    // Each lookup takes the low seven bits of a byte from 0x80: bit 6 picks the second half.
    const std::uint8_t* bytes[3] = {table.high[0].data(), table.high[1].data(),
                                    table.high[2].data()};
    const V first = _mm512_mask2_permutex2var_epi8(_mm512_load_si512(bytes[0]), low, high,
                                                   _mm512_load_si512(bytes[0] + 64));
    V second = _mm512_maskz_permutex2var_epi8(high, _mm512_load_si512(bytes[1]), x,
                                              _mm512_load_si512(bytes[1] + 64));
    if constexpr (kMode == LineEnds::kCrLf) {
      second = _mm512_mask_mov_epi8(second, cr, _mm512_set1_epi8('\n'));
    }
    const V third = _mm512_maskz_permutex2var_epi8(high, _mm512_load_si512(bytes[2]), x,
                                                   _mm512_load_si512(bytes[2] + 64));
    const V zero = _mm512_setzero_si512();
    const V firstTwo[2] = {_mm512_unpacklo_epi8(first, second),
                           _mm512_unpackhi_epi8(first, second)};
    const V thirdZero[2] = {_mm512_unpacklo_epi8(third, zero), _mm512_unpackhi_epi8(third, zero)};
#pragma GCC unroll 2
    for (unsigned k = 0; k < 2; ++k) {
      out = Pack(_mm512_unpacklo_epi16(firstTwo[k], thirdZero[k]), out);
      out = Pack(_mm512_unpackhi_epi16(firstTwo[k], thirdZero[k]), out);
    }
    return out;
  }
  // Sixteen characters' UTF-8, one to three bytes at the low end of each 32-bit lane, packed
  // together at out; writes up to 48 bytes past the end.
  CV_DECODE_TARGET [[gnu::always_inline]] static char* Pack(V lanes, char* out) {
    // Every byte of a character's UTF-8 is nonzero but a first byte, which is U+0000's: with
    // the lowest bit of each lane set, the nonzero bytes are the ones to keep.
    const V marked = _mm512_or_si512(lanes, _mm512_set1_epi32(1));
    const __mmask64 keep = _mm512_test_epi8_mask(marked, marked);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lanes));
    return out + std::popcount(static_cast<std::uint64_t>(keep));
  }

  static constexpr bool kWideUtf16 = true;
  template <LineEnds kMode>
  CV_DECODE_TARGET static char* Utf16Block(const std::uint8_t* src, char* out) {
    const V a = Load(src);
    const V b = Load(src + kWidth);
    const V top5 = _mm512_set1_epi16(static_cast<short>(0xF800));
    const V surrogate = _mm512_set1_epi16(static_cast<short>(0xD800));
    if ((_mm512_cmpeq_epi16_mask(_mm512_and_si512(a, top5), surrogate) |
         _mm512_cmpeq_epi16_mask(_mm512_and_si512(b, top5), surrogate)) != 0) {
      return nullptr;
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
      out = SixteenUnits<kMode>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * k)),
                                out);
    }
    return out;
  }
  // Sixteen units (no surrogate) as UTF-8 at out; writes up to 48 bytes past the end.
  template <LineEnds kMode>
  CV_DECODE_TARGET [[gnu::always_inline]] static char* SixteenUnits(__m256i units, char* out) {
    const V u = _mm512_cvtepu16_epi32(units);
    // Each byte of a unit's two- and three-byte forms taken from its bits by a multishift (the
    // bits from 6 on, from 0 on; from 12, 6 and 0 on), then cut to size and marked:
    // 110xxxxx 10xxxxxx and 1110xxxx 10xxxxxx 10xxxxxx, first byte lowest.
    const V twoFields = _mm512_set1_epi64(0x2020202600000006);
    const V threeFields = _mm512_set1_epi64(0x2020262C0000060C);
    constexpr int kAndOr = 0xEA;  // (a & b) | c
    const V two =
        _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(twoFields, u),
                                  _mm512_set1_epi32(0x3F1F), _mm512_set1_epi32(0x80C0), kAndOr);
    const V three =
        _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(threeFields, u),
                                  _mm512_set1_epi32(0x3F3F0F), _mm512_set1_epi32(0x8080E0), kAndOr);
    const __mmask16 isTwo = _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(0x7F));
    const __mmask16 isThree = _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(0x7FF));
    V d = _mm512_mask_blend_epi32(isTwo, u, two);
    if constexpr (kMode != LineEnds::kCr) {
      const __mmask16 isCr = _mm512_cmpeq_epi32_mask(u, _mm512_set1_epi32('\r'));
      d = _mm512_mask_mov_epi32(
          d, isCr, _mm512_set1_epi32(kMode == LineEnds::kLf ? '\n' : '\r' | '\n' << 8));
    }
    return Pack(_mm512_mask_blend_epi32(isThree, d, three), out);
  }

  // Multi-byte windows (MultiByteInput's, 64 bytes apart with a pair across two carried), in
  // spans of up to kSpanWindows, each span in three passes. The first finds each window's
  // character starts and keeps the first byte of each character and the byte pair at each
  // start from 80, each list packed by compresses (VBMI2) from the window and the window one
  // byte on (paired by a byte permute, VBMI). The second loads the pairs' words from the table,
  // four scalar loads at a time (faster here than a gather). The third makes sixteen
  // characters' words at a time, ASCII in registers and the others expanded from the pairs'
  // words in turn, and packs their UTF-8 together by a byte compress. A character whose word
  // the table does not hold ends the span there for the step, and the next span starts after
  // it; a window whose first 16 bytes are ASCII ends the windows for the blocks.
  static constexpr bool kWideMultiByte = true;
  static constexpr unsigned kSpanWindows = 16;
  static constexpr std::size_t kWindowRoom = kMultiByteWindowRoom;
  // A word that is no zero and stands for no bytes.
  static constexpr Utf8Word kNoBytes = 1;

  // The words of the four pairs in `pairs` (the first in the low bits).
  CV_DECODE_TARGET [[gnu::always_inline]] static __m128i FourWords(const Utf8Word* table,
                                                                   std::uint64_t pairs) {
    __m128i w = _mm_cvtsi32_si128(static_cast<int>(table[pairs & 0xFFFF]));
    w = _mm_insert_epi32(w, static_cast<int>(table[(pairs >> 16) & 0xFFFF]), 1);
    w = _mm_insert_epi32(w, static_cast<int>(table[(pairs >> 32) & 0xFFFF]), 2);
    return _mm_insert_epi32(w, static_cast<int>(table[pairs >> 48]), 3);
  }

  template <LineEnds kMode>
  CV_DECODE_TARGET static bool MultiByteWindows(const MultiByteUtf8& table, const std::uint8_t* src,
                                                std::size_t& i, std::size_t count, char*& out,
                                                unsigned long long& replaced) {
    // Most sets' lead bytes are one range.
    if (table.leadRanges[0][0] == table.leadRanges[1][0] &&
        table.leadRanges[0][1] == table.leadRanges[1][1]) {
      return Spans<kMode, false>(table, src, i, count, out, replaced);
    }
    return Spans<kMode, true>(table, src, i, count, out, replaced);
  }

  template <LineEnds kMode, bool kTwoRanges>
  CV_DECODE_TARGET static bool Spans(const MultiByteUtf8& table, const std::uint8_t* src,
                                     std::size_t& i, std::size_t count, char*& out,
                                     unsigned long long& replaced) {
    // The first byte of each character of the span, and the pairs of those from 80.
    alignas(64) std::uint8_t firsts[kSpanWindows * 64 + 64];
    alignas(64) std::uint16_t pairs[kSpanWindows * 64 + 32];
    alignas(64) Utf8Word words[kSpanWindows * 64 + 16];
    std::uint64_t starts[kSpanWindows];
    std::uint32_t before[kSpanWindows + 1];  // the characters of the span before each window
    const V low1 = Splat(table.leadRanges[0][0]);
    const V width1 = Splat(table.leadRanges[0][1] - table.leadRanges[0][0]);
    const V low2 = Splat(table.leadRanges[1][0]);
    const V width2 = Splat(table.leadRanges[1][1] - table.leadRanges[1][0]);
    const V pairOrder0 = _mm512_load_si512(kPairOrder[0].data());
    const V pairOrder1 = _mm512_load_si512(kPairOrder[1].data());
    // Each word's length in each of its bytes, and each byte's place in its word.
    const V lengthBytes = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
    const V places = _mm512_set1_epi32(0x03020100);
    const V lineEnd = _mm512_set1_epi32(0x02000A0D);  // CR LF
    std::size_t at = i;
    char* to = out;
    bool ascii = false;
    while (!ascii && count - at >= kWindowRoom) {
      const std::size_t span = at;
      std::size_t p = at;
      // The span's windows, 64 bytes apart.
      const std::size_t last = std::min(span + 64 * kSpanWindows, count - kWindowRoom + 1);
      unsigned windows = 0;
      unsigned chars = 0;
      unsigned pairCount = 0;
      // Whether the span's next byte is the second of a pair that began in the window before.
      std::uint64_t carry = 0;
      for (; p < last; p += 64) {
        const V a = Load(src + p);
        const std::uint64_t high = _mm512_movepi8_mask(a);
        if ((high & 0xFFFF) == 0) [[unlikely]] {
          ascii = true;
          break;
        }
        const V b = Load(src + p + 1);
        std::uint64_t leads = _mm512_cmple_epu8_mask(_mm512_sub_epi8(a, low1), width1);
        if constexpr (kTwoRanges) leads |= _mm512_cmple_epu8_mask(_mm512_sub_epi8(a, low2), width2);
        // The next window's load waits for nothing here; a pair across two windows starts the
        // next one at its second byte, which then leads nothing even where it could.
        const std::uint64_t seconds = SecondBytes(leads, carry);
        const std::uint64_t s = ~seconds;
        carry = (s & leads) >> 63;
        const std::uint64_t h = s & high;
        // With LF line ends a CR is its line end already here, once for every window.
        V kept = a;
        if constexpr (kMode == LineEnds::kLf) {
          kept = _mm512_mask_mov_epi8(a, _mm512_cmpeq_epi8_mask(a, Splat('\r')), Splat('\n'));
        }
        Store(firsts + chars, _mm512_maskz_compress_epi8(s, kept));
        const V pairs0 = _mm512_permutex2var_epi8(a, pairOrder0, b);
        const V pairs1 = _mm512_permutex2var_epi8(a, pairOrder1, b);
        const auto h0 = static_cast<__mmask32>(h);
        const auto h1 = static_cast<__mmask32>(h >> 32);
        Store(pairs + pairCount, _mm512_maskz_compress_epi16(h0, pairs0));
        const unsigned n0 = static_cast<unsigned>(std::popcount(h0));
        Store(pairs + pairCount + n0, _mm512_maskz_compress_epi16(h1, pairs1));
        pairCount += n0 + static_cast<unsigned>(std::popcount(h1));
        starts[windows] = s;
        before[windows] = chars;
        chars += static_cast<unsigned>(std::popcount(s));
        ++windows;
      }
      // A pair across the span's end: the next span starts after it.
      p += carry;
      before[windows] = chars;
      // The words of the span's pairs, eight at a time (the list padded for the last): four
      // pairs a load, and the words put together in registers and stored at once, which takes
      // a quarter less time than a load and a store for each.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + pairCount), _mm_setzero_si128());
      const Utf8Word* const table16 = table.words;
      for (unsigned c = 0; c < pairCount; c += 8) {
        std::uint64_t low, high;
        std::memcpy(&low, pairs + c, 8);
        std::memcpy(&high, pairs + c + 4, 8);
        _mm256_store_si256(reinterpret_cast<__m256i*>(words + c),
                           _mm256_inserti128_si256(_mm256_castsi128_si256(FourWords(table16, low)),
                                                   FourWords(table16, high), 1));
      }
      // The lists padded to a whole vector of characters that write nothing: lanes that take a
      // word from the pairs', a word of no bytes.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(firsts + chars), _mm_set1_epi8(-0x80));
      _mm512_storeu_si512(words + pairCount, _mm512_set1_epi32(kNoBytes));
      unsigned failed = chars;  // the first character the table does not hold
      const Utf8Word* pairWords = words;
      for (unsigned c = 0; c < chars; c += 16) {
        // An ASCII character's word is its byte, a CR's its line end; the others' come from the
        // pairs' words in turn.
        const V firstBytes =
            _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(firsts + c)));
        const __mmask16 fromPairs = _mm512_test_epi32_mask(firstBytes, _mm512_set1_epi32(0x80));
        V word = _mm512_or_si512(firstBytes, _mm512_set1_epi32(0x01000000));
        if constexpr (kMode == LineEnds::kCrLf) {
          word = _mm512_mask_mov_epi32(
              word, _mm512_cmpeq_epi32_mask(firstBytes, _mm512_set1_epi32('\r')), lineEnd);
        }
        word = _mm512_mask_expandloadu_epi32(word, fromPairs, pairWords);
        pairWords += std::popcount(static_cast<unsigned>(fromPairs));
        __mmask64 keep = _mm512_cmpgt_epu8_mask(_mm512_shuffle_epi8(word, lengthBytes), places);
        const __mmask16 none = _mm512_mask_testn_epi32_mask(fromPairs, word, word);
        if (none != 0) [[unlikely]] {
          const unsigned lane = static_cast<unsigned>(std::countr_zero(none));
          failed = c + lane;
          keep &= _bzhi_u64(~std::uint64_t{0}, 4 * lane);
        }
        Store(to, _mm512_maskz_compress_epi8(keep, word));
        to += std::popcount(static_cast<std::uint64_t>(keep));
        if (none != 0) [[unlikely]]
          break;
      }
      if (failed == chars) {
        at = p;
        continue;
      }
      // The step at the character the table does not hold; a new span after it.
      unsigned w = 0;
      while (before[w + 1] <= failed)
        ++w;
      const std::size_t where = span + 64 * w +
                                static_cast<std::size_t>(std::countr_zero(_pdep_u64(
                                    std::uint64_t{1} << (failed - before[w]), starts[w])));
      const StepEnd end = MultiByteStep(table, src + where, count - where, to, replaced);
      to = end.out;
      at = where + end.used;
      ascii = false;
    }
    i = at;
    out = to;
    return ascii;
  }
};

}  // namespace

const Kernels& Avx512Kernels(LineEnds mode) {
  return KernelsOf<Avx512Ops>(mode);
}

}  // namespace cvhost::decode

#else

namespace cvhost::decode {

const Kernels& Avx512Kernels(LineEnds mode) {
  return ScalarKernels(mode);
}

}  // namespace cvhost::decode

#endif  // x86-64
