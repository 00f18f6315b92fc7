// Plain-text recognition of a sample: whether the first bytes of a stream are text that the
// reader imports. Used by the reader's CanRead.
#ifndef CORVANE_TEXT_RECOGNITION_H_
#define CORVANE_TEXT_RECOGNITION_H_

#include <cstddef>
#include <cstdint>

#include "base/control_masks.h"
#include "base/slice_size.h"
#include "base/text_buffer.h"

class CVStream;

namespace plaintext {

// Classifies sample[0, n), in this order:
// - true for a byte-order mark (FF FE or FE FF with n >= 2, EF BB BF with n >= 3);
// - false for n = 0;
// - false when a refused control value occurs, or when the counted ones make more than
//   10.0 % of the n bytes (exactly 10.0 % passes);
// - then sample[n - 1] is overwritten with NUL and the sample is read as a C string (up to
//   its first NUL): false when it holds a PostScript DSC header line prefix followed later by
//   "%%BoundingBox:", or when its first five tokens (runs of bytes other than space, CR, LF
//   and tab) are exactly "0", "SECTION", "2", "HEADER", "9" (a DXF drawing); true otherwise.
// The sample is changed only by that one overwrite, so it is left as it was whenever the
// answer comes before the string tests.
bool IsPlainTextSample(std::uint8_t* sample, std::size_t n, std::uint32_t textControlMask,
                       std::uint32_t toleratedControlMask) noexcept;

// Reads the first kSampleSize bytes of `stream` into `buffer` and classifies them; the stream is
// put back at its start. False for a null stream, an empty one, or one that cannot be put at
// its start (it is then neither sampled from there nor left there).
bool IsPlainTextStream(CVStream* stream, TextBuffer& buffer, std::uint32_t textControlMask,
                       std::uint32_t toleratedControlMask);

}  // namespace plaintext

#endif  // CORVANE_TEXT_RECOGNITION_H_
