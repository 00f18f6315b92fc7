// Recognition of a stream: its first 64 KiB read into the buffer and classified.
#include "base/framework.h"
#include "text/recognition.h"
#include "text/stream_reading.h"

namespace plaintext {

bool IsPlainTextStream(CVStream* stream, TextBuffer& buffer, std::uint32_t textControlMask,
                       std::uint32_t toleratedControlMask) {
  if (stream == nullptr) return false;
  if (stream->Seek(0, kSeekFromStart) != 0) return false;
  const unsigned n = ReadFully(stream, buffer, kSampleSize);
  if (stream->Seek(0, kSeekFromStart) != 0) return false;
  if (n == 0) return false;
  return IsPlainTextSample(buffer, n, textControlMask, toleratedControlMask);
}

}  // namespace plaintext
