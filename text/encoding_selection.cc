// Encoding selection: the byte-order mark decides first and is skipped; the character-set
// option may then override the encoding, but never the number of bytes skipped.
#include "host/stream.h"
#include "options/catalogue.h"
#include "reader/plain_text_reader.h"
#include "text/stream_reading.h"

namespace plaintext {

bool PlainTextReader::SelectEncoding() {
  if (stream->Seek(0, kCVSeekFromStart) != 0) return false;
  // A stream that ends before three bytes shows what it holds: a two-byte mark, or none.
  const unsigned n = ReadFully(stream, textBuffer, 3);
  const std::uint8_t* mark = textBuffer;

  long skip = 0;
  if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    encoding = kEncodingUtf16;
    swapBytes = 0;
    skip = 2;
  } else if (n >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
    encoding = kEncodingUtf16;
    swapBytes = 1;
    skip = 2;
  } else if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    encoding = kEncodingUtf8;
    swapBytes = 0;
    skip = 3;
  }
  if (stream->Seek(skip, kCVSeekFromStart) != 0) return false;

  if (n >= 2) {
    if (importOptions->characterSet == kCharacterSetUtf16) {
      encoding = kEncodingUtf16;
      swapBytes = importOptions->platform == 1 ? 1 : 0;
    } else if (importOptions->characterSet == kCharacterSetUtf8) {
      encoding = kEncodingUtf8;
      swapBytes = 0;
    }
  }
  return true;
}

}  // namespace plaintext
