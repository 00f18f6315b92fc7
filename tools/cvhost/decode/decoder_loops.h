// The sets of loops the text decoders can run, narrowest first, and the choice among them. The
// output is the same with each: the scalar loops are the portable path and the reference the
// others are tested against; SSE2 (the x86-64 baseline) takes runs of ASCII a block at a time,
// AVX2 also checks UTF-8 a block at a time. Used by the decoders, their tests, fuzzer and
// benchmarks.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_

namespace cvhost {

enum class DecoderLoops { kScalar, kSse2, kAvx2 };

// The widest loops that this build and processor have; the decoders use them unless told.
DecoderLoops BestDecoderLoops();
// Makes the decoders use `loops`, or the best there are when those are not available. For
// tests and measurements that compare them.
void UseDecoderLoops(DecoderLoops loops);
// The loops the decoders use now.
DecoderLoops DecoderLoopsInUse();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_DECODER_LOOPS_H_
