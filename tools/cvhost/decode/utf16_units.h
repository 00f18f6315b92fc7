// UTF-16 code units to UTF-8, holding a high surrogate until its partner comes. Used by the
// UTF-16 decoder and by the system converters that give UTF-16.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_UTF16_UNITS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_UTF16_UNITS_H_

#include <cstddef>
#include <cstdint>

#include "tools/cvhost/decode/utf8_output.h"

namespace cvhost {

// A multi-byte code page has no C1 control (but GB18030, which covers all of Unicode): a
// converter that gives one gave it for a byte it does not know, ill-formed input, which becomes
// U+FFFD. Applies that to `count` little-endian units at `bytes`; returns how many it replaced.
inline std::size_t ReplaceC1Controls(std::uint8_t* bytes, std::size_t count) {
  std::size_t replaced = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[2 * i + 1] == 0 && bytes[2 * i] >= 0x80 && bytes[2 * i] <= 0x9F) {
      bytes[2 * i] = 0xFD;
      bytes[2 * i + 1] = 0xFF;
      ++replaced;
    }
  }
  return replaced;
}

class Utf16Units {
 public:
  // `count` little-endian units at `bytes`.
  void Units(const std::uint8_t* bytes, std::size_t count, Utf8Output& out);
  // One unit, for the few that arrive apart from a block.
  void Unit(std::uint32_t unit, Utf8Output& out);
  // The end of the text: a high surrogate still waiting becomes U+FFFD.
  void Finish(Utf8Output& out);

 private:
  std::uint16_t high_ = 0;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_UTF16_UNITS_H_
