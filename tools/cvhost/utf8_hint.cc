/*
 * Walks the bytes once, letting each lead byte set the sequence length and the range of its second
 * byte, and gives up at the first byte that does not fit; pure ASCII and empty input run to the
 * end and still give false.
 */
#include "tools/cvhost/utf8_hint.h"

namespace cvhost {

bool LooksLikeUtf8(std::string_view head, bool whole) {
  auto byte = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() >= 2 &&
      ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    return false;
  }
  if (head.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return false;
  bool nonAscii = false;
  std::size_t i = 0;
  while (i < head.size()) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF.
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == head.size()) return !whole;  // cut off: only the window ends here
      const unsigned char next = byte(i + k);
      // ED A0 80 fails here at k 1, since A0 is above 9F.
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    nonAscii = true;
    i += length;
  }
  return nonAscii;
}

}  // namespace cvhost
