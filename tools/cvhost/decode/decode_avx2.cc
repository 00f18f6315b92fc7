// The decoders' AVX2 kernels: the block kernel of decode_kernel.h on 256-bit registers, 32
// bytes or units a block, with UTF-8 checked in registers.
#include "tools/cvhost/decode/decode_paths.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define CV_DECODE_TARGET [[gnu::target("avx2")]]
#include "tools/cvhost/decode/decode_kernel.h"

namespace cvhost::decode {
namespace {

struct Avx2Ops {
  using V = __m256i;
  static constexpr unsigned kWidth = 32;
  static constexpr bool kChecksUtf8 = true;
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
