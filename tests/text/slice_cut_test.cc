// Where a full slice is cut: a table of small slices and the cut chosen for each.
#include "text/slice_cut.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "hostside/reference/reference_characters.h"
#include "hostside/reference/reference_normalizer.h"
#include "text/normalize.h"

namespace {

using plaintext::ChooseSliceCut;
using plaintext::SliceCutKind;
using plaintext::SliceRules;

// Builds a UTF-16 test string, two bytes per unit: U+2028 becomes 28 20 in little-endian order and
// 20 28 in big-endian. Units are taken as they come, so a lone surrogate or a control can be
// written too, but each value has to fit in 16 bits because bits above that are cut off by the
// cast. A unit below 0x100 puts a NUL byte in the result, so callers must go by size() and not by
// a terminator.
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

// One row of the table: the slice and the rules it is cut under, then the expected cut. A row with
// a wrong field order may still compile, since the two bools stand next to each other.
struct Case {
  const char* name;
  std::string slice;
  // Cast to plaintext::Encoding in the loop. The rows use 0 for UTF-8, 1 for UTF-16 and 2 for
  // code-page text, so these numbers must stay in step with that enum.
  int encoding;
  bool bigEndian;
  bool shiftJis;
  // Expected length of the part before the cut, in bytes even for UTF-16: a cut after the three
  // units 'a', CR, LF is 6.
  std::size_t bytes;
  SliceCutKind kind;
};

// Rows that differ in one detail show which rule moves the cut. In "ab\n  x" a cut after the LF,
// at 3, would open the next slice with spaces, so 5 is expected, just before the x. The bytes 0x81
// 0x40 after "ab\n" give 5 with Shift-JIS spaces on, which keeps the pair in the first part, and 3
// with them off. When no safe place exists, a CR inside the slice gives kFallback just after it ("
// \r  " gives 3), while a CR at the very end gives kWhole.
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
      {"Shift-JIS full-width space across dropped controls", "ab\n\x81\x0c\x0c\x40\x63", 2, false,
       true, 7, SliceCutKind::kSafe},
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
    SliceRules rule;
    rule.encoding = static_cast<plaintext::Encoding>(c.encoding);
    // Big-endian rows are the swapped ones; little-endian UTF-16 and the byte encodings leave the
    // flag false.
    rule.swapBytes = c.bigEndian;
    rule.cleanUp.shiftJisSpaces = c.shiftJis;
    const auto cut =
        ChooseSliceCut(reinterpret_cast<const std::uint8_t*>(c.slice.data()), c.slice.size(), rule);
    // Both checks are non-fatal and carry the row name, so one wrong row does not hide the rows
    // after it.
    EXPECT_EQ(cut.bytes, c.bytes) << c.name;
    EXPECT_EQ(cut.kind, c.kind) << c.name;
  }
}

// A slice with no safe cut that opens with a character whose other units lie past it (dropped
// controls fill the slice): each UTF-8 lead class and surrogate pairs in both byte orders, with
// every count of the character's units in the slice, ask for exactly the units still missing.
TEST(SliceCut, CharacterOpeningASliceWithNoSafeCut) {
  // The multi-byte rows take characters at the edges of the lead-byte classes, such as ED 9F BF,
  // the last one before the surrogates, and F4 8F BF BF, which is U+10FFFF. The surrogate rows
  // pair the lowest and the highest high surrogate with a low one.
  const struct {
    const char* name;
    int encoding;
    bool bigEndian;
    std::string character;
  } rows[] = {
      {"C2", 0, false, "\xC2\x80"},
      {"DF", 0, false, "\xDF\xBF"},
      {"E0", 0, false, "\xE0\xA0\x80"},
      {"E1", 0, false, "\xE1\x80\x80"},
      {"EC", 0, false, "\xEC\xBF\xBF"},
      {"ED", 0, false, "\xED\x9F\xBF"},
      {"EE", 0, false, "\xEE\x80\x80"},
      {"EF", 0, false, "\xEF\xBF\xBD"},
      {"F0", 0, false, "\xF0\x90\x80\x80"},
      {"F1", 0, false, "\xF1\x80\x80\x80"},
      {"F3", 0, false, "\xF3\xBF\xBF\xBF"},
      {"F4", 0, false, "\xF4\x8F\xBF\xBF"},
      {"UTF-16 LE D800", 1, false, Utf16({0xD800, 0xDC00}, false)},
      {"UTF-16 LE DBFF", 1, false, Utf16({0xDBFF, 0xDFFF}, false)},
      {"UTF-16 BE D800", 1, true, Utf16({0xD800, 0xDC00}, true)},
      {"UTF-16 BE DBFF", 1, true, Utf16({0xDBFF, 0xDFFF}, true)},
  };
  for (const auto& row : rows) {
    // Lengths in this test are kept in bytes, and this is the step between two units: 2 for UTF-16
    // and 1 for UTF-8.
    const std::size_t unitBytes = row.encoding == 1 ? 2 : 1;
    // Leaves at least one unit out and keeps at least one. F0 90 80 80 is tried with 1, 2 and 3
    // bytes present; a surrogate pair has only the case of 2 bytes out of 4.
    for (std::size_t have = unitBytes; have < row.character.size(); have += unitBytes) {
      for (std::size_t controls : {1, 2, 9}) {
        SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(have) + " bytes and " +
                     std::to_string(controls) + " controls");
        std::string slice = row.character.substr(0, have);
        // The filler must be whole units in the slice's own byte order. In UTF-16 the control is
        // the unit 1, written as two bytes; a single 0x01 byte would shift the units after it and
        // leave an odd length.
        slice += row.encoding == 1 ? Utf16(std::vector<unsigned>(controls, 1), row.bigEndian)
                                   : std::string(controls, '\x01');
        SliceRules rule;
        rule.encoding = static_cast<plaintext::Encoding>(row.encoding);
        rule.swapBytes = row.bigEndian;
        const auto cut =
            ChooseSliceCut(reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size(), rule);
        EXPECT_EQ(cut.kind, SliceCutKind::kWhole);
        EXPECT_EQ(cut.bytes, slice.size());
        // The count is in units, not bytes: a surrogate pair with 2 of its 4 bytes present needs
        // (4 - 2) / 2 = 1 more, and F0 90 80 80 with 1 byte present needs 3. The controls behind
        // the partial character do not change it.
        EXPECT_EQ(cut.unitsToComplete, (row.character.size() - have) / unitBytes);
      }
    }
  }
}

// A full slice that ends in a line end is taken whole when what follows it (nothing: the input
// ends) makes the end a safe cut.
TEST(SliceCut, SliceEndingAtASafeLineEnd) {
  const struct {
    const char* name;
    std::string slice;
    // The bytes that come right after the slice; an empty string is the end of the input. One lone
    // byte after a UTF-16 slice is no full unit, and the last row expects it to count as the end
    // too.
    std::string next;
    int encoding;
    bool bigEndian;
    bool shiftJis;
    // True when the slice can be taken as it is. False covers both a slice that has no line end
    // last and one whose line end may belong with what follows, such as a CR before its LF or
    // before a space.
    bool whole;
  } cases[] = {
      {"CR, then a word", "abc\r", "x", 2, false, false, true},
      {"CR, then the end", "abc\r", "", 2, false, false, true},
      {"LF, then a word", "abc\r\n", "x", 0, false, false, true},
      {"CR, then its LF", "abc\r", "\n", 2, false, false, false},
      {"LF, then a CR", "abc\n", "\r", 2, false, false, false},
      {"CR, then a space", "abc\r", " ", 2, false, false, false},
      {"CR, then a control", "abc\r", "\x01", 2, false, false, false},
      {"no line end", "abc(", "x", 2, false, false, false},
      {"UTF-8: CR, then a continuation byte", "ab\r", "\x80", 0, false, false, false},
      {"Shift-JIS: CR, then 0x81", "ab\r", "\x81", 2, false, true, false},
      {"without Shift-JIS: CR, then 0x81", "ab\r", "\x81", 2, false, false, true},
      {"UTF-16 LE: CR, then a word", Utf16({'a', 13}, false), Utf16({'x'}, false), 1, false, false,
       true},
      {"UTF-16 BE: CR, then a word", Utf16({'a', 13}, true), Utf16({'x'}, true), 1, true, false,
       true},
      {"UTF-16 BE: U+2029, then a word", Utf16({'a', 0x2029}, true), Utf16({'x'}, true), 1, true,
       false, true},
      {"UTF-16 LE: CR, then U+2028", Utf16({'a', 13}, false), Utf16({0x2028}, false), 1, false,
       false, false},
      {"UTF-16 LE: CR, then a low surrogate", Utf16({'a', 13}, false), Utf16({0xDC00}, false), 1,
       false, false, false},
      {"UTF-16 LE: U+0D0D is no line end", Utf16({'a', 0x0D0D}, false), Utf16({'x'}, false), 1,
       false, false, false},
      {"UTF-16: half a unit is the end", Utf16({'a', 13}, false), "x", 1, false, false, true},
  };
  // The slice and the bytes after it go in as two separate buffers, so the look ahead must not
  // rely on them being adjacent in memory.
  for (const auto& c : cases) {
    SliceRules rule;
    rule.encoding = static_cast<plaintext::Encoding>(c.encoding);
    rule.swapBytes = c.bigEndian;
    rule.cleanUp.shiftJisSpaces = c.shiftJis;
    EXPECT_EQ(plaintext::EndsAtSafeLineEnd(
                  reinterpret_cast<const std::uint8_t*>(c.slice.data()), c.slice.size(),
                  reinterpret_cast<const std::uint8_t*>(c.next.data()), c.next.size(), rule),
              c.whole)
        << c.name;
  }
}

// How a full slice ends before anything after it is read: a last kept unit that is a line end
// takes it whole unless a removal option is set; a slice with no line end is taken whole unless
// its end may go on with spaces under spaces to tab, inside a UTF-8 sequence or surrogate pair,
// or, in code-page text, inside a character or after a byte above 0x80.
TEST(SliceCut, ClassifiedBeforeAnythingAfterItIsRead) {
  using plaintext::SliceEnd;
  // Four option sets, each leaving the fields it does not name at their defaults. The wide set is
  // copied from the spaces set, so it has both spacesToTab and shiftJisSpaces on; that is what
  // makes 0x81 0x40 at the end a space that may go on, while 0x40 alone stays an ordinary
  // character.
  plaintext::NormalizeOptions none;
  plaintext::NormalizeOptions removal;
  removal.removeParagraphReturns = true;
  plaintext::NormalizeOptions spaces;
  spaces.spacesToTab = true;
  plaintext::NormalizeOptions wide = spaces;
  wide.shiftJisSpaces = true;
  // Rows with the same slice and different options show what the options change: "ab\r\x01" with a
  // removal option is cut, while a CR with dropped controls behind it and no option is still taken
  // whole at its line end. There is no byte order column, because the UTF-16 rows are all
  // little-endian.
  const struct {
    const char* name;
    std::string slice;
    int encoding;
    plaintext::NormalizeOptions options;
    SliceEnd end;
  } cases[] = {
      {"a CR", "ab\r", 2, none, SliceEnd::kWholeAtLineEnd},
      {"a CR and dropped controls", "ab\r\x01\x02", 2, none, SliceEnd::kWholeAtLineEnd},
      {"an LF, spaces to tab", "ab \n", 0, spaces, SliceEnd::kWholeAtLineEnd},
      {"a CR, a removal option", "ab\r", 2, removal, SliceEnd::kLineEndToCheck},
      {"a CR and a dropped control, a removal option", "ab\r\x01", 2, removal, SliceEnd::kCut},
      {"no line end", "abc", 2, removal, SliceEnd::kWholeNoLineEnd},
      {"only dropped controls", "\x01\x02", 0, spaces, SliceEnd::kWholeNoLineEnd},
      {"a line end inside", "a\nbc", 2, none, SliceEnd::kCut},
      {"a space at the end", "ab ", 2, none, SliceEnd::kWholeNoLineEnd},
      {"a space at the end, spaces to tab", "ab ", 2, spaces, SliceEnd::kCut},
      {"a space and a dropped control, spaces to tab", "ab \x01", 2, spaces, SliceEnd::kCut},
      {"a tab at the end, spaces to tab", "ab\t", 2, spaces, SliceEnd::kWholeNoLineEnd},
      {"0x81 0x40 at the end, Shift-JIS spaces", "ab\x81\x40", 2, wide, SliceEnd::kCut},
      {"0x40 alone at the end, Shift-JIS spaces", "ab\x40", 2, wide, SliceEnd::kWholeNoLineEnd},
      {"a high byte, code page", "ab\xE9", 2, none, SliceEnd::kCut},
      {"0x80, code page", "ab\x80", 2, none, SliceEnd::kCut},
      {"a digit after a lead, code page",
       "a\x81"
       "5",
       2, none, SliceEnd::kCut},
      {"a digit after ASCII, code page", "ab5", 2, none, SliceEnd::kWholeNoLineEnd},
      {"UTF-8: a whole sequence", "a\xC3\xA9", 0, none, SliceEnd::kWholeNoLineEnd},
      {"UTF-8: a lead", "ab\xC3", 0, none, SliceEnd::kCut},
      {"UTF-8: two of three", "a\xE4\xB8", 0, none, SliceEnd::kCut},
      {"UTF-8: a lead and dropped controls", "a\xE4\x01", 0, none, SliceEnd::kCut},
      {"UTF-16: a high surrogate", Utf16({'a', 0xD83D}, false), 1, none, SliceEnd::kCut},
      {"UTF-16: a whole pair", Utf16({'a', 0xD83D, 0xDE00}, false), 1, none,
       SliceEnd::kWholeNoLineEnd},
      {"UTF-16: U+2029", Utf16({'a', 0x2029}, false), 1, none, SliceEnd::kWholeAtLineEnd},
  };
  for (const auto& c : cases) {
    SliceRules rule;
    rule.encoding = static_cast<plaintext::Encoding>(c.encoding);
    rule.cleanUp = c.options;
    // Only the slice is passed, with nothing about what follows, so the answer has to hold for
    // whatever comes next.
    EXPECT_EQ(plaintext::ClassifySliceEnd(reinterpret_cast<const std::uint8_t*>(c.slice.data()),
                                          c.slice.size(), rule),
              c.end)
        << c.name;
  }
}

// A CR that ends the text so far takes the LF that is the next unit the control filter keeps:
// it is rewritten as a control the filter drops, in the slice's byte order.
TEST(SliceCut, LineFeedJoinedToTheReturnBeforeIt) {
  // The text here is what comes after the CR, which itself is not in the row.
  const struct {
    const char* name;
    std::string text;
    int encoding;
    bool bigEndian;
    // This tells whether a kept unit was seen, not whether an LF was rewritten: "a\n" expects true
    // with the text unchanged. It is false only where the text holds nothing but dropped controls,
    // so the search has to go on in the text that follows.
    bool kept;          // a kept unit was found
    std::string after;  // the text afterwards
  } cases[] = {
      {"an LF first", "\nab", 2, false, true,
       "\x01"
       "ab"},
      {"after dropped controls", "\x02\x03\nab", 0, false, true,
       "\x02\x03\x01"
       "ab"},
      {"a second LF stays", "\n\n", 2, false, true, "\x01\n"},
      {"another unit first", "a\n", 2, false, true, "a\n"},
      {"only dropped controls", "\x02\x03", 2, false, false, "\x02\x03"},
      {"UTF-16 LE: U+2028", Utf16({0x2028, 'a'}, false), 1, false, true, Utf16({1, 'a'}, false)},
      {"UTF-16 BE: LF", Utf16({10, 'a'}, true), 1, true, true, Utf16({1, 'a'}, true)},
      {"UTF-16: U+0A0A is no LF", Utf16({0x0A0A}, false), 1, false, true, Utf16({0x0A0A}, false)},
  };
  for (const auto& c : cases) {
    SliceRules rule;
    rule.encoding = static_cast<plaintext::Encoding>(c.encoding);
    rule.swapBytes = c.bigEndian;
    // The call writes into the buffer, so it gets a copy and the table row stays as it was.
    std::string text = c.text;
    EXPECT_EQ(plaintext::JoinLineFeedToReturn(reinterpret_cast<std::uint8_t*>(text.data()),
                                              text.size(), rule),
              c.kept)
        << c.name;
    // The whole text is compared, so its length must not change. "\x02\x03\nab" becomes 02 03 01
    // 'a' 'b': the LF is overwritten in place and the controls before it are left alone.
    EXPECT_EQ(text, c.after) << c.name;
  }
}

// The safe cut of a code-page piece that goes on with a story: as in a slice, but never where
// the byte before it lies in an earlier piece.
TEST(SliceCut, SafeCutInAPiece) {
  // An expected 0 means that the piece has no safe cut. The digit rows show the rule about the
  // byte before: in "5a" the 5 opens the piece and could be the tail of a character begun earlier,
  // so there is no cut after it; in "a5b" the ASCII a rules that out and the cut is at 2.
  const struct {
    const char* name;
    std::string piece;
    std::size_t bytes;
  } cases[] = {
      {"after the last line end but one", "abc\rabc\r", 4},
      {"the last safe cut", "ab  ", 1},
      {"none in high bytes", "\xE9\xE9\xE9\xE9", 0},
      {"not after dropped controls that open the piece",
       "\x01\x01"
       "ab",
       3},
      {"not after a digit that opens the piece", "5a", 0},
      {"after a digit after ASCII", "a5b", 2},
  };
  for (const auto& c : cases) {
    SliceRules rule;
    EXPECT_EQ(plaintext::LastSafeCutInPiece(reinterpret_cast<const std::uint8_t*>(c.piece.data()),
                                            c.piece.size(), rule),
              c.bytes)
        << c.name;
  }
}

// A safe cut changes nothing: cleaning the two sides and joining them gives exactly what
// cleaning the whole slice gives, for every option set, on random slices full of the units that
// the clean-up passes look at.
template <typename Unit>
void CheckSafeCutsOnRandomSlices(int encoding, bool bigEndian, const std::vector<Unit>& alphabet) {
  // A fixed seed, with plain remainders instead of a library distribution, gives the same slices
  // on each run, so the round number in a failure message is enough to find the case again.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    // From 2 to 41 units. With at least two there is always one proper prefix for the loop over k
    // below.
    const std::size_t length = 2 + random() % 40;
    std::vector<Unit> units;
    for (std::size_t i = 0; i < length; ++i)
      units.push_back(alphabet[random() % alphabet.size()]);
    // The slice is held twice: as unit values for the reference, which needs no byte order, and as
    // bytes in the tested order for the code under test.
    std::string bytes;
    for (Unit unit : units) {
      if (sizeof(Unit) == 1) {
        bytes += static_cast<char>(unit);
      } else {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
      }
    }
    plaintext::NormalizeOptions options;
    // The low four bits of the round pick the switches and its remainder by 3 picks the count, so
    // the 48 combinations all come round once in 48 rounds. Round 13 is 8 + 4 + 1: line-end
    // removal, spaces to tab and Shift-JIS spaces are on, paragraph removal is off, and the count
    // is 1 + 13 % 3 = 2.
    options.removeLineEndReturns = (round & 1) != 0;
    options.removeParagraphReturns = (round & 2) != 0;
    options.spacesToTab = (round & 4) != 0;
    options.spacesToTabCount = 1 + round % 3;
    options.shiftJisSpaces = (round & 8) != 0;
    SliceRules rule;
    rule.encoding = static_cast<plaintext::Encoding>(encoding);
    rule.swapBytes = bigEndian;
    rule.cleanUp = options;
    // Each prefix taken whole before a look past it: the rest as its next slice changes nothing.
    for (std::size_t k = 1; k < length; ++k) {
      // The length passed covers just the first k units, so the classification cannot depend on
      // the units behind them, though they are in the same buffer.
      const plaintext::SliceEnd end = plaintext::ClassifySliceEnd(
          reinterpret_cast<const std::uint8_t*>(bytes.data()), k * sizeof(Unit), rule);
      // The two other answers, kCut and kLineEndToCheck, do not say that the prefix may be taken
      // as it is, so there is nothing to check for them.
      if (end != plaintext::SliceEnd::kWholeAtLineEnd &&
          end != plaintext::SliceEnd::kWholeNoLineEnd)
        continue;
      const std::vector<Unit> whole = plaintext::testing::ReferenceNormalize(units, options);
      ASSERT_EQ(plaintext::testing::ReferenceNormalizeParted(units, k, options), whole)
          << "round " << round << " taken whole at " << k;
      const std::vector<Unit> head(units.begin(), units.begin() + static_cast<long>(k));
      // Clean-up can drop or merge units, so the seam in the cleaned text is not at k. The length
      // of the cleaned head gives its place, counted in units.
      const std::size_t at = plaintext::testing::ReferenceNormalize(head, options).size();
      // The cleaned text is written out low byte first for both byte orders, because only the
      // place of the seam matters here.
      std::string text;
      for (Unit unit : whole) {
        text += static_cast<char>(unit & 0xFF);
        if (sizeof(Unit) == 2) text += static_cast<char>(unit >> 8);
      }
      // Checks that the seam does not fall inside a character. The UTF-16 position is doubled
      // because the text is in bytes there while the seam is in units. Code-page text has no such
      // check; for it the comparison above has to do.
      const bool split = encoding == 0   ? plaintext::testing::SplitsUtf8(text, at)
                         : encoding == 1 ? plaintext::testing::SplitsUtf16(text, 2 * at)
                                         : false;
      EXPECT_FALSE(split) << "round " << round << " taken whole at " << k;
    }
    const auto cut =
        ChooseSliceCut(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), rule);
    // These three must hold for each kind of cut: at least one unit, so that a reader always moves
    // on, no more than the slice, and no half unit. The division and the iterators below rely on
    // them. A failed ASSERT leaves only this function, so the caller still goes on with its next
    // encoding.
    ASSERT_LE(cut.bytes, bytes.size());
    ASSERT_GT(cut.bytes, 0u);
    ASSERT_EQ(cut.bytes % sizeof(Unit), 0u);
    // Only a safe cut promises an unchanged result; a fallback cut may alter it, and a whole slice
    // has no second side to compare.
    if (cut.kind != SliceCutKind::kSafe) continue;
    const std::size_t k = cut.bytes / sizeof(Unit);
    const std::vector<Unit> head(units.begin(), units.begin() + static_cast<long>(k));
    const std::vector<Unit> tail(units.begin() + static_cast<long>(k), units.end());
    // Each side is cleaned knowing nothing of the other, as two slices would be. A cut inside a
    // run of spaces or between CR and LF could then give a different result from cleaning the run
    // in one go, and the comparison would show it.
    std::vector<Unit> joined = plaintext::testing::ReferenceNormalize(head, options);
    const std::vector<Unit> rest = plaintext::testing::ReferenceNormalize(tail, options);
    joined.insert(joined.end(), rest.begin(), rest.end());
    ASSERT_EQ(joined, plaintext::testing::ReferenceNormalize(units, options))
        << "round " << round << " cut " << k;
  }
}

TEST(SliceCut, SafeCutsChangeNothing) {
  // The space is listed twice, 2 in 16, so that runs of spaces come up more often. 0x81 with 0x40
  // can form the Shift-JIS full-width space and 0xC3 with 0xA9 a UTF-8 character. Since each byte
  // is drawn on its own, broken sequences turn up as well, and the same bytes serve for code-page
  // and UTF-8 text.
  const std::vector<std::uint8_t> bytes = {'a', ' ',  ' ',  13,   10,   9,    1,   0,
                                           28,  0x81, 0x40, 0x80, 0xC3, 0xA9, '5', 0xE9};
  CheckSafeCutsOnRandomSlices<std::uint8_t>(2, false, bytes);
  CheckSafeCutsOnRandomSlices<std::uint8_t>(0, false, bytes);
  // The 16-bit counterpart adds the line ends U+2028 and U+2029, the two halves of a surrogate
  // pair, which also appear alone or in the wrong order, and the ideographic space U+3000.
  const std::vector<std::uint16_t> units = {
      'a', ' ', ' ', 13, 10, 9, 1, 0, 28, 0x81, 0x40, 0x2028, 0x2029, 0xD83D, 0xDE00, 0x3000};
  // Both calls start from the same seed and alphabet, so they test the same units and differ only
  // in byte order.
  CheckSafeCutsOnRandomSlices<std::uint16_t>(1, false, units);
  CheckSafeCutsOnRandomSlices<std::uint16_t>(1, true, units);
}

}  // namespace
