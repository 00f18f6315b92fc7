// Decoding of stored story text into UTF-8 for the text output: UTF-8 as it is, UTF-16
// little-endian, and code-page text through ICU or the C library's iconv. Stored carriage
// returns become the chosen line end. Decoders keep state between calls, so a character split
// between two child stories is decoded whole. They convert whole blocks straight into the
// sink's buffer: SSE2 loops over runs of ASCII, scalar code for the rest. Used by the text
// output.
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

// Whether the decoders use their SSE2 block loops (the default where the build has them) or
// only the plain scalar loops, which are the portable path; the output is the same. For tests
// and measurements that compare the two. SimdLoopsBuilt says whether the build has them.
void UseSimdLoops(bool on);
bool SimdLoopsBuilt();

}  // namespace cvhost

#endif  // CVHOST_TEXT_DECODER_H_
