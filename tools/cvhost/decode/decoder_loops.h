// The sets of loops the text decoders can run, in one list, narrowest first, from which the
// decoders take the widest that runs and their tests, fuzzer and benchmarks every set there is.
// The output is the same with each: the scalar loops are the portable path and the reference
// the others are tested against; SSE2 (the x86-64 baseline) takes runs of ASCII a block at a
// time, AVX2 also checks UTF-8 a block at a time, AVX-512 does what AVX2 does on blocks twice
// as wide, converts UTF-16 and code pages with byte permutes and a byte compress, and takes the
// multi-byte sets' characters with compresses a span of windows at a time.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_

#include "base/code_paths.h"
#include "tools/cvhost/command_line.h"

namespace cvhost {

namespace decode {
struct Kernels;
}  // namespace decode

enum class DecoderLoops { kScalar, kSse2, kAvx2, kAvx512 };

struct DecoderFunctions {
  // The loops for one line-end mode (decode/decode_paths.h).
  const decode::Kernels& (*kernels)(LineEnds mode);
};

using DecoderLoopList = plaintext::CodePaths<DecoderLoops, DecoderFunctions, 4>;

// scalar, sse2, avx2 (which also needs SSSE3's byte shuffle and BMI1 and BMI2's bit
// operations) and avx512 (F, BW, VBMI and VBMI2, with BMI1, BMI2 and POPCNT); the vector loops
// are built for x86-64 only.
extern const DecoderLoopList kDecoderLoops;

// The widest loops that this build and processor have; the decoders use them unless told.
DecoderLoops BestDecoderLoops();
// Makes the decoders use `loops`, or the best there are when those are not available. For
// tests and measurements that compare them.
void UseDecoderLoops(DecoderLoops loops);
// The loops the decoders use now.
DecoderLoops DecoderLoopsInUse();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_
