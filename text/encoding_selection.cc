// Encoding selection from the byte-order mark and the character-set option.
#include "text/encoding_selection.h"

#include "base/framework.h"
#include "text/byte_order_mark.h"
#include "text/stream_reading.h"

namespace plaintext {

bool SelectEncoding(CVStream* stream, const ImportOptions& options, TextBuffer& buffer,
                    EncodingChoice& choice) {
  if (stream->Seek(0, kSeekFromStart) != 0) return false;
  // A stream that ends before three bytes shows what it holds: a two-byte mark, or none.
  const unsigned n = ReadFully(stream, buffer, kLongestByteOrderMark);
  const ByteOrderMark mark = DetectByteOrderMark(buffer, n);
  switch (mark) {
    case ByteOrderMark::kUtf16Little:
      choice = {Encoding::kUtf16, false};
      break;
    case ByteOrderMark::kUtf16Big:
      choice = {Encoding::kUtf16, true};
      break;
    case ByteOrderMark::kUtf8:
      choice = {Encoding::kUtf8, false};
      break;
    case ByteOrderMark::kNone:
      break;
  }
  if (stream->Seek(ByteOrderMarkLength(mark), kSeekFromStart) != 0) return false;

  if (n >= 2) {
    if (options.characterSet == kCharacterSetUtf16) {
      choice = {Encoding::kUtf16, options.platform == Platform::kMacintosh};
    } else if (options.characterSet == kCharacterSetUtf8) {
      choice = {Encoding::kUtf8, false};
    }
  }
  return true;
}

}  // namespace plaintext
