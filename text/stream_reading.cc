// ReadFully: a loop over CVStream::Read.
#include "text/stream_reading.h"

#include "base/framework.h"

namespace plaintext {

unsigned ReadFully(CVStream* stream, void* buffer, unsigned count) {
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  unsigned total = 0;
  while (total < count) {
    const int got = stream->Read(bytes + total, count - total);
    if (got < 1) break;
    // A stream that claims more than it was asked for is not believed beyond the buffer.
    total +=
        static_cast<unsigned>(got) > count - total ? count - total : static_cast<unsigned>(got);
  }
  return total;
}

}  // namespace plaintext
