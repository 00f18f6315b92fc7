// Decoding of stored story text into UTF-8 for the text output: UTF-8 as it is, UTF-16
// little-endian, and code-page text through ICU or the C library's iconv. Stored carriage
// returns become the chosen line end. Decoders keep state between calls, so a character split
// between two child stories is decoded whole. Used by the text output.
#ifndef CVHOST_TEXT_DECODER_H_
#define CVHOST_TEXT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/cvhost/command_line.h"

namespace cvhost {

class OutputSink;

// Writes UTF-8 to a sink, turning every carriage return into the chosen line end.
class Utf8Output {
 public:
  Utf8Output(OutputSink& sink, LineEnds lineEnds) : sink_(sink), lineEnds_(lineEnds) {}
  // Bytes that are UTF-8 already (or ASCII).
  void Text(const std::uint8_t* data, std::size_t size);
  void CodePoint(std::uint32_t codePoint);

 private:
  void LineEnd();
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

}  // namespace cvhost

#endif  // CVHOST_TEXT_DECODER_H_
