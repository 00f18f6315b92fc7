// The module's single static input buffer, shared by recognition, encoding selection, the
// offered preferences and the slice reading. Each user fills it before looking at it; the reader
// passes it to each step explicitly. It holds a slice and the recognition sample, whichever is
// larger.
#ifndef CORVANE_BASE_TEXT_BUFFER_H_
#define CORVANE_BASE_TEXT_BUFFER_H_

#include <cstddef>
#include <cstdint>

#include "base/slice_size.h"

namespace plaintext {

inline constexpr std::size_t kTextBufferSize =
    kSliceBytes > kSampleSize ? kSliceBytes : kSampleSize;
using TextBuffer = std::uint8_t[kTextBufferSize];

alignas(64) extern TextBuffer textBuffer;

}  // namespace plaintext

#endif  // CORVANE_BASE_TEXT_BUFFER_H_
