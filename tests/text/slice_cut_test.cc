// Where a full slice is cut: a table of small slices and the cut chosen for each.
#include "text/slice_cut.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

using plaintext::ChooseSliceCut;
using plaintext::SliceCutKind;
using plaintext::SliceCutRule;

std::string Utf16(const std::vector<unsigned>& units, bool bigEndian) {
  std::string bytes;
  for (unsigned unit : units) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

struct Case {
  const char* name;
  std::string slice;
  int encoding;
  bool bigEndian;
  bool shiftJis;
  std::size_t bytes;
  SliceCutKind kind;
};

TEST(SliceCut, Table) {
  const std::vector<Case> cases = {
      {"after the last line end", "abc\r\ndef", 2, false, false, 5, SliceCutKind::kSafe},
      {"never between CR and LF", "abc\r\n", 2, false, false, 2, SliceCutKind::kSafe},
      {"LF-only text", "ab\ncd\nef", 2, false, false, 6, SliceCutKind::kSafe},
      {"a line starting with spaces is passed over", "ab\n  x", 2, false, false, 5,
       SliceCutKind::kSafe},
      {"a run of returns at the end: whole", "a\r\r\r", 2, false, false, 4, SliceCutKind::kWhole},
      {"code page: not after a high byte", "a\n\xC4\xE5", 2, false, false, 2, SliceCutKind::kSafe},
      {"code page: not inside a four-byte GB18030 character", "\x81\x30\x81\x30x", 2, false, false,
       5, SliceCutKind::kWhole},
      {"Shift-JIS full-width space kept whole", "ab\n\x81\x40\x63", 2, false, true, 5,
       SliceCutKind::kSafe},
      {"without Shift-JIS 0x81 is an ordinary lead byte", "ab\n\x81\x40\x63", 2, false, false, 3,
       SliceCutKind::kSafe},
      {"UTF-8: a sequence starts the next slice", "ab\n\xC3\xA9x", 0, false, false, 3,
       SliceCutKind::kSafe},
      {"UTF-8: never before a continuation byte", "ab\xC3\xA9", 0, false, false, 2,
       SliceCutKind::kSafe},
      {"no safe cut: after the last CR", "  \r  ", 2, false, false, 3, SliceCutKind::kFallback},
      {"no safe cut, CR last: whole", "    \r", 2, false, false, 5, SliceCutKind::kWhole},
      {"only spaces: whole", "      ", 0, false, false, 6, SliceCutKind::kWhole},
      {"UTF-8 incomplete sequence only", "\xF0\x9F\x98", 0, false, false, 3, SliceCutKind::kWhole},
      {"UTF-16 LE after CR LF", Utf16({'a', 13, 10, 'b'}, false), 1, false, false, 6,
       SliceCutKind::kSafe},
      {"UTF-16 BE after CR LF", Utf16({'a', 13, 10, 'b'}, true), 1, true, false, 6,
       SliceCutKind::kSafe},
      {"UTF-16: U+2028 ends a line", Utf16({'a', 0x2028, 'b', 'c'}, false), 1, false, false, 4,
       SliceCutKind::kSafe},
      {"UTF-16: U+0D05 is no carriage return", Utf16({'x', 0x0D05, 'a', 'b'}, false), 1, false,
       false, 6, SliceCutKind::kSafe},
      {"UTF-16: U+010D is no carriage return", Utf16({'x', 0x010D, 'a', 'b'}, false), 1, false,
       false, 6, SliceCutKind::kSafe},
      {"UTF-16: surrogate pair kept whole", Utf16({'\n', 0xD83D, 0xDE00, ' '}, false), 1, false,
       false, 2, SliceCutKind::kSafe},
      {"UTF-16: no safe cut, after CR", Utf16({' ', 13, ' ', ' '}, false), 1, false, false, 4,
       SliceCutKind::kFallback},
  };
  for (const Case& c : cases) {
    SliceCutRule rule;
    rule.encoding = c.encoding;
    rule.bigEndian = c.bigEndian;
    rule.shiftJisSpaces = c.shiftJis;
    const auto cut =
        ChooseSliceCut(reinterpret_cast<const std::uint8_t*>(c.slice.data()), c.slice.size(), rule);
    EXPECT_EQ(cut.bytes, c.bytes) << c.name;
    EXPECT_EQ(cut.kind, c.kind) << c.name;
  }
}

}  // namespace
