// The decoders' SSE2 kernels: the block kernel of decode_kernel.h on 128-bit registers, 16
// bytes or units a block. Without a byte shuffle (SSSE3) UTF-8 is not checked in registers:
// every byte from 0x80 goes to the steps.
#include "tools/cvhost/decode/decode_paths.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#define CV_DECODE_TARGET [[gnu::target("sse2")]]
#include "tools/cvhost/decode/decode_kernel.h"

namespace cvhost::decode {
namespace {

struct Sse2Ops {
  using V = __m128i;
  static constexpr unsigned kWidth = 16;
  static constexpr bool kChecksUtf8 = false;
  using Copy = Sse2Ops;
  static constexpr bool kWideTable = false;
  static constexpr bool kWideMultiByte = false;
  static constexpr bool kWideUtf16 = false;  // no byte shuffle before SSSE3
  CV_DECODE_TARGET static V Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  CV_DECODE_TARGET static void Store(void* p, V v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
  }
  CV_DECODE_TARGET static V Splat(unsigned byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  CV_DECODE_TARGET static V Equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  CV_DECODE_TARGET static V Greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  CV_DECODE_TARGET static V And(V a, V b) { return _mm_and_si128(a, b); }
  CV_DECODE_TARGET static V Or(V a, V b) { return _mm_or_si128(a, b); }
  CV_DECODE_TARGET static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  CV_DECODE_TARGET static std::uint64_t Bits(V v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
  }
  CV_DECODE_TARGET static V PackUnits(V a, V b) { return _mm_packus_epi16(a, b); }
  CV_DECODE_TARGET static V AsciiUnits(V v) {
    return _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                           _mm_setzero_si128());
  }
  CV_DECODE_TARGET static std::uint64_t NotAsciiUnits(V a, V b) {
    return ~Bits(_mm_packs_epi16(AsciiUnits(a), AsciiUnits(b))) & 0xFFFF;
  }
  CV_DECODE_TARGET static bool AnyNotAscii(V a, V b) {
    return Bits(AsciiUnits(_mm_or_si128(a, b))) != 0xFFFF;
  }
};

}  // namespace

const Kernels& Sse2Kernels(LineEnds mode) {
  return KernelsOf<Sse2Ops>(mode);
}

}  // namespace cvhost::decode

#else

namespace cvhost::decode {

const Kernels& Sse2Kernels(LineEnds mode) {
  return ScalarKernels(mode);
}

}  // namespace cvhost::decode

#endif  // x86-64
