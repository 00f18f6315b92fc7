// The decoders' loops for each set of instructions: the scalar reference (decode_scalar.cc) and
// the block kernels (decode_sse2.cc, decode_avx2.cc, decode_avx512.cc), and the choice among
// them. Internal to decode/; the tests and the fuzzer run each set on its own through
// UseDecoderLoops.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_DECODE_PATHS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_DECODE_PATHS_H_

#include <cstddef>
#include <cstdint>

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/decode/decode_steps.h"
#include "tools/cvhost/decode/decoder_loops.h"
#include "tools/cvhost/decode/multibyte_steps.h"

namespace cvhost::decode {

// One line-end mode's loops. Each writes at `out`, which has room for the longest output of
// its input and kSlack bytes more, and returns the end of what it wrote.
struct Kernels {
  // UTF-8 in `size` bytes, checked (decode_steps.h). A valid start of a sequence that the end
  // cuts is left; `used` says how many bytes were taken. Needs room for 3 * size bytes.
  char* (*utf8)(const std::uint8_t* src, std::size_t size, char* out, std::size_t& used);
  // `count` little-endian UTF-16 units. A high surrogate that is the last unit is left; `used`
  // says how many units were taken. Needs room for 3 * count bytes.
  char* (*utf16)(const std::uint8_t* src, std::size_t count, char* out, std::size_t& used);
  // `size` bytes through `table`. Needs room for table.longest * size bytes.
  char* (*table)(const ByteTable& table, const std::uint8_t* src, std::size_t size, char* out);
  // `size` bytes of a multi-byte character set through `table` (multibyte_steps.h), each U+FFFD
  // for ill-formed input counted in `replaced`. A start of a character that the end cuts is
  // left; `used` says how many bytes were taken. Needs room for table.longest * size bytes.
  char* (*multiByte)(const MultiByteUtf8& table, const std::uint8_t* src, std::size_t size,
                     char* out, std::size_t& used, unsigned long long& replaced);
};

const Kernels& ScalarKernels(LineEnds mode);
// The block kernels; call only where the processor has their instructions (the AVX2 ones also
// need SSSE3's byte shuffle and BMI1 and BMI2, which every AVX2 processor has; the AVX-512
// ones F, BW, VBMI and VBMI2).
const Kernels& Sse2Kernels(LineEnds mode);
const Kernels& Avx2Kernels(LineEnds mode);
const Kernels& Avx512Kernels(LineEnds mode);

// The kernels of the loops in use.
const Kernels& KernelsInUse(LineEnds mode);

}  // namespace cvhost::decode

#endif  // CORVANE_TOOLS_CVHOST_DECODE_DECODE_PATHS_H_
