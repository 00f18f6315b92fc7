// Byte-order mark detection.
#include "text/byte_order_mark.h"

namespace plaintext {

// Checks the count before reading any byte, so an empty or one-byte stream gives kNone, and turns
// the mark found into the number of bytes a caller skips.
ByteOrderMark DetectByteOrderMark(const std::uint8_t* bytes, unsigned count) {
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark::kUtf16Little;
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark::kUtf16Big;
  if (count == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return ByteOrderMark::kUtf8;
  return ByteOrderMark::kNone;
}

unsigned ByteOrderMarkLength(ByteOrderMark mark) {
  switch (mark) {
    case ByteOrderMark::kUtf16Little:
    case ByteOrderMark::kUtf16Big:
      return 2;
    case ByteOrderMark::kUtf8:
      return 3;
    case ByteOrderMark::kNone:
      break;
  }
  // Also reached by a value outside the enumeration, which therefore skips nothing.
  return 0;
}

}  // namespace plaintext
