// Plain-text recognition of a sample: whether the first bytes of a stream are text that the
// reader imports. Used by the reader's CanRead, which reads the sample into the module's buffer.
#ifndef PLAINTEXT_TEXT_RECOGNITION_H_
#define PLAINTEXT_TEXT_RECOGNITION_H_

#include <cstddef>
#include <cstdint>

namespace plaintext {

inline constexpr std::uint32_t kTextControlMask = 0x2600;          // tab, LF, CR
inline constexpr std::uint32_t kToleratedControlMask = 0xacbafec9;  // rarer controls, counted
inline constexpr std::size_t kSampleSize = 65536;

// Classifies sample[0, n). True for a byte-order mark (FF FE, FE FF, EF BB BF), otherwise when
// no refused control value occurs, the counted ones make at most 10.0 % of the sample, and the
// sample is neither PostScript with a bounding box nor a DXF drawing. Overwrites sample[n - 1]
// with NUL on the way (the PostScript and DXF tests read the sample as a C string). False for
// n = 0.
bool IsPlainTextSample(std::uint8_t* sample, std::size_t n, std::uint32_t textControlMask,
                       std::uint32_t toleratedControlMask);

}  // namespace plaintext

#endif  // PLAINTEXT_TEXT_RECOGNITION_H_
