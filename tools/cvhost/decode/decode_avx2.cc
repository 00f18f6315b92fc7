// The decoders' AVX2 kernels: the block kernel of decode_kernel.h on 256-bit registers, 32
// bytes or units a block, with UTF-8 checked in registers, and BMI's bit operations (every
// processor with AVX2 has them) for the multi-byte windows' masks.
#include "tools/cvhost/decode/decode_paths.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstdint>

#define CV_DECODE_TARGET [[gnu::target("avx2,bmi,bmi2")]]
#include "tools/cvhost/decode/decode_kernel.h"

namespace cvhost::decode {
namespace {

// UTF-16 to UTF-8 four units at a time: each unit is widened to 32 bits holding the bytes of its
// UTF-8 (one to three), and a shuffle from kUtf8Gather, picked by the four units' lengths (two
// bits each: 0 for one byte, 1 for two, 2 for three), gathers the bytes that count.
struct Gather {
  alignas(16) std::uint8_t bytes[16];
  std::uint8_t length;
};

constexpr auto kUtf8Gather = [] {
  std::array<Gather, 256> table{};
  for (unsigned index = 0; index < 256; ++index) {
    unsigned at = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned extra = (index >> (2 * k)) & 3u;
      for (unsigned b = 0; b <= extra && b < 3; ++b)
        table[index].bytes[at++] = static_cast<std::uint8_t>(4 * k + b);
    }
    table[index].length = static_cast<std::uint8_t>(at);
    for (; at < 16; ++at)
      table[index].bytes[at] = 0x80;  // zero
  }
  return table;
}();

// Bits 0 to 3 of a nibble at bits 0, 2, 4 and 6.
constexpr auto kSpread = [] {
  std::array<std::uint8_t, 16> table{};
  for (unsigned n = 0; n < 16; ++n) {
    for (unsigned k = 0; k < 4; ++k)
      table[n] = static_cast<std::uint8_t>(table[n] | (((n >> k) & 1u) << (2 * k)));
  }
  return table;
}();

struct Avx2Ops {
  using V = __m256i;
  static constexpr unsigned kWidth = 32;
  static constexpr bool kChecksUtf8 = true;
  using Copy = Avx2Ops;
  static constexpr bool kWideTable = false;
  static constexpr bool kWideMultiByte = false;
  CV_DECODE_TARGET static V Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  CV_DECODE_TARGET static void Store(void* p, V v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  CV_DECODE_TARGET static V Splat(unsigned byte) {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  CV_DECODE_TARGET static V Equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  CV_DECODE_TARGET static V Greater(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  CV_DECODE_TARGET static V And(V a, V b) { return _mm256_and_si256(a, b); }
  CV_DECODE_TARGET static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  CV_DECODE_TARGET static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  CV_DECODE_TARGET static std::uint64_t Bits(V v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
  // The packs work within each 128-bit lane; the permutation puts the units in order.
  CV_DECODE_TARGET static V PackUnits(V a, V b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  }
  CV_DECODE_TARGET static V AsciiUnits(V v) {
    return _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80))),
                              _mm256_setzero_si256());
  }
  CV_DECODE_TARGET static std::uint64_t NotAsciiUnits(V a, V b) {
    return ~Bits(_mm256_permute4x64_epi64(_mm256_packs_epi16(AsciiUnits(a), AsciiUnits(b)), 0xD8)) &
           0xFFFFFFFFu;
  }
  CV_DECODE_TARGET static bool AnyNotAscii(V a, V b) {
    return !_mm256_testz_si256(_mm256_or_si256(a, b),
                               _mm256_set1_epi16(static_cast<short>(0xFF80)));
  }
  CV_DECODE_TARGET static V Table(const std::uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
  }
  CV_DECODE_TARGET static V Lookup(V table, V v) { return _mm256_shuffle_epi8(table, v); }
  CV_DECODE_TARGET static V HighNibbles(V v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  }
  // The block's bytes k up: within each lane by alignr, the low lane taking the top bytes of
  // `before` and the high lane those of the low lane.
  template <int kShift>
  CV_DECODE_TARGET static V Prev(V v, V before) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 16 - kShift);
  }
  CV_DECODE_TARGET static V SubSat(V a, V b) { return _mm256_subs_epu8(a, b); }
  CV_DECODE_TARGET static bool AllZero(V v) { return _mm256_testz_si256(v, v) != 0; }

  static constexpr bool kWideUtf16 = true;
  template <LineEnds kMode>
  CV_DECODE_TARGET static char* Utf16Block(const std::uint8_t* src, char* out) {
    const V a = Load(src);
    const V b = Load(src + kWidth);
    const V surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    const V top5 = _mm256_set1_epi16(static_cast<short>(0xF800));
    const V surrogates = _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_and_si256(a, top5), surrogate),
                                         _mm256_cmpeq_epi16(_mm256_and_si256(b, top5), surrogate));
    if (!AllZero(surrogates)) return nullptr;
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k)
      out = EightUnits<kMode>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * k)), out);
    return out;
  }
  // Eight units (no surrogate) as UTF-8 at out; writes up to 16 bytes past the end.
  template <LineEnds kMode>
  CV_DECODE_TARGET [[gnu::always_inline]] static char* EightUnits(__m128i units, char* out) {
    const V u = _mm256_cvtepu16_epi32(units);
    const V low6 =
        _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi32(0x3F)), _mm256_set1_epi32(0x80));
    const V mid6 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0x3F)),
                        _mm256_set1_epi32(0x80));
    // Two bytes: 110xxxxx 10xxxxxx; three: 1110xxxx 10xxxxxx 10xxxxxx, first byte lowest.
    const V two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0)),
                                  _mm256_slli_epi32(low6, 8));
    const V three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(mid6, 8), _mm256_slli_epi32(low6, 16)));
    V isTwo = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    const V isThree = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    V d = _mm256_blendv_epi8(u, two, isTwo);
    const V isCr = _mm256_cmpeq_epi32(u, _mm256_set1_epi32('\r'));
    if constexpr (kMode == LineEnds::kLf) {
      d = _mm256_xor_si256(d, _mm256_and_si256(isCr, _mm256_set1_epi32('\r' ^ '\n')));
    } else if constexpr (kMode == LineEnds::kCrLf) {
      d = _mm256_blendv_epi8(d, _mm256_set1_epi32('\r' | '\n' << 8), isCr);
      isTwo = _mm256_or_si256(isTwo, isCr);
    }
    d = _mm256_blendv_epi8(d, three, isThree);
    const auto twos = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(isTwo)));
    const auto threes = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(isThree)));
    const unsigned first = twos & ~threes;  // exactly two bytes
    const Gather& low = kUtf8Gather[kSpread[first & 0xF] | kSpread[threes & 0xF] << 1];
    const Gather& high = kUtf8Gather[kSpread[first >> 4] | kSpread[threes >> 4] << 1];
    const V order = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low.bytes))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(high.bytes)), 1);
    const V bytes = _mm256_shuffle_epi8(d, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    out += low.length;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(bytes, 1));
    return out + high.length;
  }
};

}  // namespace

const Kernels& Avx2Kernels(LineEnds mode) {
  return KernelsOf<Avx2Ops>(mode);
}

}  // namespace cvhost::decode

#else

namespace cvhost::decode {

const Kernels& Avx2Kernels(LineEnds mode) {
  return ScalarKernels(mode);
}

}  // namespace cvhost::decode

#endif  // x86-64
