// The size of a slice of input, of the pieces that extend a code-page slice with no place to
// cut, the bound on one child story that follows from them, and the size of the recognition
// sample. Used by the module's buffer and slice reader, by recognition, and by the tests and
// fuzzers that work at slice edges.
//
// A release has slices of 524288 bytes. Test and fuzz builds may choose smaller slices with the
// CMake cache variable CV_SLICE_BYTES (passed as the compile definition of the same name), so
// that every slice rule is reached by inputs of a few hundred bytes; the extension pieces scale
// with the slice (1/16 of it), the recognition sample does not.
#ifndef CORVANE_BASE_SLICE_SIZE_H_
#define CORVANE_BASE_SLICE_SIZE_H_

#include <cstddef>

#ifndef CV_SLICE_BYTES
#define CV_SLICE_BYTES 524288
#endif

namespace plaintext {

inline constexpr std::size_t kSliceBytes = CV_SLICE_BYTES;
static_assert(kSliceBytes >= 64 && kSliceBytes <= 524288 && kSliceBytes % 64 == 0,
              "a slice is a multiple of 64 bytes, from 64 to 524288");
// An uncut code-page slice that ends in a byte above 0x80 grows by pieces of this size, by at
// most kMaxExtraPieces of them.
inline constexpr std::size_t kExtraPieceBytes = kSliceBytes / 16;
inline constexpr int kMaxExtraPieces = 16;
// The longest child story, in bytes as stored: the slice and its pieces, and at most three bytes
// more for a character that ends only after pieces of controls the filter drops.
inline constexpr std::size_t kMaxStoryBytes = kSliceBytes + kMaxExtraPieces * kExtraPieceBytes + 3;
// The first bytes of a stream that recognition looks at; the same in every build.
inline constexpr std::size_t kSampleSize = 65536;

}  // namespace plaintext

#endif  // CORVANE_BASE_SLICE_SIZE_H_
