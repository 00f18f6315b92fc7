// The reference character boundaries of UTF-8, UTF-16 and the double-byte code pages.
#include "hostside/reference/reference_characters.h"

namespace cvhostside::reference {
namespace {

unsigned char At(const std::string& text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Looks back at most three bytes, since a sequence has at most four and a lead further back cannot
// reach across p. For C3 A9 with p = 1, the lead C3 announces two bytes and A9 is a continuation,
// so the result is true; p = 0 and p = size give false.
bool SplitsUtf8(const std::string& text, std::size_t p) {
  for (std::size_t back = 1; back <= 3 && back <= p; ++back) {
    const unsigned lead = At(text, p - back);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC0 && lead <= 0xDF ? 2
                                                              : 1;
    // Passes over a lead whose sequence ends at or before p, and one that runs past the end of the
    // text, as a truncated sequence is no character to split.
    if (length <= back || p - back + length > text.size()) continue;
    bool whole = true;
    for (std::size_t i = p - back + 1; i < p - back + length; ++i)
      whole = whole && IsContinuation(At(text, i));
    if (whole) return true;
  }
  return false;
}

bool SplitsUtf16(const std::string& text, std::size_t p) {
  if (p % 2 != 0) return true;
  // p is even here, so these are the start, the end and a lone last byte: there is no whole unit
  // on both sides.
  if (p < 2 || p + 2 > text.size()) return false;
  const unsigned before = At(text, p - 1) << 8 | At(text, p - 2);
  const unsigned after = At(text, p + 1) << 8 | At(text, p);
  return before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF;
}

CodePageShape ShapeOfCharacterSet(int characterSet) {
  switch (characterSet) {
    case 3:  // ShiftJis / ShiftJIS
    case 4:  // ShiftJIS 83pv
    case 5:  // ShiftJIS 90pv
    case 6:  // ShiftJIS 90ms
      return CodePageShape::kShiftJis;
    case 7:   // GB2312
    case 9:   // Chinese Big 5
    case 21:  // KSC5601
      return CodePageShape::kDoubleByte;
    case 8:
      return CodePageShape::kGb18030;
    default:
      return CodePageShape::kSingleByte;
  }
}

std::vector<bool> CharacterStarts(const std::string& text, CodePageShape shape) {
  const auto digit = [&](std::size_t i) { return At(text, i) >= '0' && At(text, i) <= '9'; };
  const auto inRange = [&](std::size_t i, unsigned low, unsigned high) {
    // The bounds test comes first, so callers may ask about an index past the end.
    return i < text.size() && At(text, i) >= low && At(text, i) <= high && At(text, i) != 0x7F;
  };
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size();) {
    starts[i] = true;
    const unsigned byte = At(text, i);
    std::size_t length = 1;
    if (shape == CodePageShape::kShiftJis) {
      const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      if (lead && inRange(i + 1, 0x40, 0xFC)) length = 2;
    } else if (shape != CodePageShape::kSingleByte && byte >= 0x81 && byte <= 0xFE) {
      // The size test must precede digit, which has no bounds check. Digits lie below 0x40 and are
      // no two-byte trail, so 81 30 81 30 gives starts at 0 and 4 only through this branch.
      if (shape == CodePageShape::kGb18030 && i + 3 < text.size() && digit(i + 1) &&
          inRange(i + 2, 0x81, 0xFE) && digit(i + 3)) {
        length = 4;
      } else if (inRange(i + 1, 0x40, 0xFE)) {
        length = 2;
      }
    }
    i += length;
  }
  starts[text.size()] = true;
  return starts;
}

}  // namespace cvhostside::reference
