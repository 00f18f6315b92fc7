// CanRead: reads the first 64 KiB of the stream into the module's buffer and classifies them.
#include "host/stream.h"
#include "reader/plain_text_reader.h"
#include "text/recognition.h"
#include "text/stream_reading.h"

namespace plaintext {

bool PlainTextReader::CanRead(CVStream* stream) {
  if (stream == nullptr) return false;
  // A stream that cannot be put at its start is neither sampled from there nor left there.
  if (stream->Seek(0, kCVSeekFromStart) != 0) return false;
  const unsigned n = ReadFully(stream, textBuffer, kSampleSize);
  if (stream->Seek(0, kCVSeekFromStart) != 0) return false;
  if (n == 0) return false;
  return IsPlainTextSample(textBuffer, n, textControlMask, toleratedControlMask);
}

}  // namespace plaintext
