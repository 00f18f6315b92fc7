// Plain-text recognition of a sample: whether the first bytes of a stream are text that the
// reader imports. Used by the reader's CanRead, which reads the sample into the module's buffer.
#ifndef PLAINTEXT_TEXT_RECOGNITION_H_
#define PLAINTEXT_TEXT_RECOGNITION_H_

#include <cstddef>
#include <cstdint>

namespace plaintext {

// Bit v stands for control value v (1 to 31 except 28). Controls in the text mask belong to
// text; of the others, those in the tolerated mask are counted and the rest are refused.
inline constexpr std::uint32_t kTextControlMask = 0x2600;           // tab, LF, CR
inline constexpr std::uint32_t kToleratedControlMask = 0xacbafec9;  // rarer controls, counted
inline constexpr std::size_t kSampleSize = 65536;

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

}  // namespace plaintext

#endif  // PLAINTEXT_TEXT_RECOGNITION_H_
