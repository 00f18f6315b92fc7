// Where the text decoders write: UTF-8 into an output sink, every carriage return as the
// chosen line end. Used by the decoders and the text output.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_UTF8_OUTPUT_H_
#define CORVANE_TOOLS_CVHOST_DECODE_UTF8_OUTPUT_H_

#include <cstddef>
#include <cstdint>

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {

class Utf8Output {
 public:
  Utf8Output(OutputSink& sink, LineEnds lineEnds) : sink_(sink), lineEnds_(lineEnds) {}
  LineEnds lineEnds() const { return lineEnds_; }
  // UTF-8, checked: each ill-formed piece becomes U+FFFD. A valid start of a sequence that the
  // end cuts is not written; returns how many bytes it has (at most three).
  std::size_t Checked(const std::uint8_t* data, std::size_t size);
  // Whole UTF-8 text (a converter's output), checked as Checked, a cut end as U+FFFD.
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

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_UTF8_OUTPUT_H_
