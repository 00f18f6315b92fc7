// Decoding of stored story text into UTF-8 for the text output: UTF-8 as it is, UTF-16
// little-endian, and code-page text through ICU or the C library's iconv (on Windows, through
// the system's code pages). Stored carriage returns become the chosen line end. Decoders keep
// state between calls, so a character split between two child stories is decoded whole. They
// convert whole blocks straight into the sink's buffer: SIMD loops over runs of ASCII (SSE2,
// or AVX2 where the processor has it; x86-64 builds only), scalar code for the rest. Used by
// the text output.
#ifndef CVHOST_TEXT_DECODER_H_
#define CVHOST_TEXT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {

// Writes UTF-8 to a sink, turning every carriage return into the chosen line end.
class Utf8Output {
 public:
  Utf8Output(OutputSink& sink, LineEnds lineEnds) : sink_(sink), lineEnds_(lineEnds) {}
  LineEnds lineEnds() const { return lineEnds_; }
  // Bytes that are UTF-8 already (or ASCII); only their CR bytes change.
  void Text(const std::uint8_t* data, std::size_t size);
  // One code point; a surrogate or a value above U+10FFFF becomes U+FFFD.
  void CodePoint(std::uint32_t codePoint);
  // Room for `size` bytes of finished UTF-8 (line ends already converted); Commit says how
  // many were written.
  char* Reserve(std::size_t size) { return sink_.Reserve(size); }
  void Commit(std::size_t size) { sink_.Commit(size); }

 private:
  OutputSink& sink_;
  LineEnds lineEnds_;
};

class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  virtual void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) = 0;
  // The end of the text: an incomplete character left over becomes U+FFFD.
  virtual void Finish(Utf8Output& out) = 0;
};

// The decoder for text that a run describes with `encoding` (0 UTF-8, 1 UTF-16 little-endian,
// 2 code-page text) and `codePage`. Throws ToolError (kExitUsage) naming the code page when
// no converter handles it, and (kExitReaderFailure) for an encoding number it does not know.
std::unique_ptr<TextDecoder> MakeTextDecoder(int encoding, int codePage);

// The loops the decoders run, narrowest first. The output is the same with each: the scalar
// loops are the portable path; SSE2 (the x86-64 baseline) and AVX2 take runs of ASCII a block
// at a time.
enum class DecoderLoops { kScalar, kSse2, kAvx2 };

// The widest loops that this build and processor have; the decoders use them unless told.
DecoderLoops BestDecoderLoops();
// Makes the decoders use `loops`, or the best there are when those are not available. For
// tests and measurements that compare them.
void UseDecoderLoops(DecoderLoops loops);

}  // namespace cvhost

#endif  // CVHOST_TEXT_DECODER_H_
