// The normaliser on the documented examples and edge cases, and against the reference
// normaliser on random text for every option combination (through the path the processor
// picks; tests/text/normalize_paths_test.cc runs each path).
#include "text/normalize.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "hostside/reference/reference_normalizer.h"

namespace {

using plaintext::NormalizeBytes;
using plaintext::NormalizeOptions;
using plaintext::NormalizeUnits;
using plaintext::testing::ReferenceNormalize;

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint16_t>;

// A run of exactly one CR becomes a space, while two or more stay as they are: "ab\r" gives "ab ",
// but "a\r\r\rb" is unchanged.
NormalizeOptions LineEnds() {
  return {.removeLineEndReturns = true};
}
// A run of two or more CRs shrinks to one, and a single CR stays: "a\r\r\rb" gives "a\rb".
NormalizeOptions Paragraphs() {
  return {.removeParagraphReturns = true};
}
// Each run is judged by its length before any change. "x\r\ry\rz" gives "x\ry z": the CR left over
// from the pair must not then be taken for a single one and turned into a space.
NormalizeOptions BothReturns() {
  return {.removeLineEndReturns = true, .removeParagraphReturns = true};
}
// A run of at least `count` spaces becomes one tab, a shorter run stays, and a count below 1 acts
// as 1. With `shiftJis` the pair 0x81 0x40 also counts as one space, not two, so "\x81\x40 x"
// holds a run of 2 and is left alone at a count of 3.
NormalizeOptions Tabs(std::int32_t count, bool shiftJis = false) {
  return {.spacesToTab = true, .spacesToTabCount = count, .shiftJisSpaces = shiftJis};
}
// Shows how the passes feed each other: returns turn into spaces before spaces are counted. With a
// count of 4, "a    \r" first gains a fifth space and then ends as "a\t".
NormalizeOptions Everything(std::int32_t count) {
  return {.removeLineEndReturns = true,
          .removeParagraphReturns = true,
          .spacesToTab = true,
          .spacesToTabCount = count,
          .shiftJisSpaces = true};
}

// Copies by the string's length, so NUL bytes inside the text are kept.
Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Takes the text by value because NormalizeBytes rewrites its buffer in place and returns the new
// length. The units past that length are leftovers and have to be cut off before comparing.
Bytes NormalizedBytes(Bytes text, const NormalizeOptions& options) {
  const std::size_t count = NormalizeBytes(text.data(), text.size(), options);
  EXPECT_LE(count, text.size());
  text.resize(count);
  return text;
}

Units NormalizedUnits(Units text, const NormalizeOptions& options) {
  const std::size_t count = NormalizeUnits(text.data(), text.size(), options);
  EXPECT_LE(count, text.size());
  text.resize(count);
  return text;
}

// Inputs holding a NUL need the std::string constructor with an explicit length, since a plain
// literal would end at the first NUL.
struct ByteCase {
  const char* name;
  std::string input;
  NormalizeOptions options;
  std::string expected;
};

// Hex escapes are split from the text after them ("\x40" "b"), since b is a hex digit.
TEST(Normalize, ByteExamplesAndEdgeCases) {
  // Bit v of textControlMask keeps control value v: 0x3600 sets bits 9, 10, 12 and 13, so form
  // feed stays. Filtering comes before line ends are joined: in "a\r\x01\nb" dropping 0x01 brings
  // CR and LF together, and they give one CR, not two.
  const std::vector<ByteCase> cases = {
      {"line ends", "x\r\n\r\ny\nz", {}, "x\r\ry\rz"},
      {"line ends, line-end returns", "x\r\n\r\ny\nz", LineEnds(), "x\r\ry z"},
      {"line ends, paragraph returns", "x\r\n\r\ny\nz", Paragraphs(), "x\ry\rz"},
      {"line ends, both returns", "x\r\n\r\ny\nz", BothReturns(), "x\ry z"},
      {"LF CR", "a\n\rb", {}, "a\r\rb"},
      {"LF LF", "a\n\nb", {}, "a\r\rb"},
      {"CR LF LF", "a\r\n\nb", {}, "a\r\rb"},
      {"LF first", "\nb", {}, "\rb"},
      {"filter runs before line ends", "a\r\x01\nb", {}, "a\rb"},
      {"space ends a run of returns", "a \r b", LineEnds(), "a   b"},
      {"CRs split by a space are two runs", "a\r \rb", LineEnds(), "a   b"},
      {"CRs split by a space, paragraphs", "a\r \rb", Paragraphs(), "a\r \rb"},
      {"three returns, line-end returns", "a\r\r\rb", LineEnds(), "a\r\r\rb"},
      {"three returns, paragraph returns", "a\r\r\rb", Paragraphs(), "a\rb"},
      {"single CR at the end", "ab\r", LineEnds(), "ab "},
      {"two CRs at the end, paragraphs", "ab\r\r", Paragraphs(), "ab\r"},
      {"two CRs at the end, line ends", "ab\r\r", LineEnds(), "ab\r\r"},
      {"four spaces, N 4", "x    y", Tabs(4), "x\ty"},
      {"three spaces, N 4", "x   y", Tabs(4), "x   y"},
      {"tab ends a run", "x  \ty", Tabs(2), "x\t\ty"},
      {"CR ends a run", "a    \r", Tabs(4), "a\t\r"},
      {"returned CR joins the trailing run", "a    \r", Everything(4), "a\t"},
      {"full-width spaces",
       "a\x81\x40\x81\x40"
       "b",
       Tabs(2, true), "a\tb"},
      {"full-width spaces, other set",
       "a\x81\x40\x81\x40"
       "b",
       Tabs(2),
       "a\x81\x40\x81\x40"
       "b"},
      {"space and full-width space",
       "a \x81\x40"
       "b",
       Tabs(2, true), "a\tb"},
      {"controls",
       std::string("\x00\x01\x1c\x7f\x0c\x1a\x1b\tx", 9),
       {},
       std::string("\x00\x1c\x7f\tx", 5)},
      {"only dropped controls", "\x01\x02\x1b\x1f\x0c", {}, ""},
      {"NUL and 28 through every pass", std::string("\x00\x1c \x00\r\x1c", 6), Everything(1),
       std::string("\x00\x1c\t\x00\t\x1c", 6)},
      {"leading run becomes the first unit", "   x", Tabs(3), "\tx"},
      {"trailing run", "x   ", Tabs(3), "x\t"},
      {"trailing run too short", "x  ", Tabs(3), "x  "},
      {"lead byte last is not a space", "  \x81", Tabs(3, true), "  \x81"},
      {"lead byte then lead byte", "\x81\x81\x40\x40", Tabs(1, true), "\x81\t\x40"},
      {"trail byte alone is not a space", " \x40 ", Tabs(2, true), " \x40 "},
      {"count 0 acts as 1", "a b  c", Tabs(0), "a\tb\tc"},
      {"count -1 acts as 1", " a b", Tabs(-1), "\ta\tb"},
      {"full-width space counts once", "\x81\x40 x", Tabs(3, true), "\x81\x40 x"},
      {"default mask keeps tab, LF and CR only", "\t\x0b\x0c\x1d\x1e\x1f", {}, "\t"},
      {"mask keeps form feed",
       "a\x0c"
       "b\x0b",
       {.textControlMask = 0x3600},
       "a\x0c"
       "b"},
      {"mask without LF drops LF", "a\n\r\nb", {.textControlMask = 0x2200}, "a\rb"},
  };
  // The reference is held to the same literals, so the random comparison below rests on a
  // reference that is itself checked.
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizedBytes(ToBytes(c.input), c.options), ToBytes(c.expected));
    EXPECT_EQ(ReferenceNormalize(ToBytes(c.input), c.options), ToBytes(c.expected));
  }
}

struct UnitCase {
  const char* name;
  Units input;
  NormalizeOptions options;
  Units expected;
};

TEST(Normalize, UnitExamplesAndEdgeCases) {
  // U+2028 acts like LF and U+2029 like CR: CR then U+2028 gives one CR, but U+2028 then LF gives
  // two. The mask does not drop them, even at 0. Values such as 0x010d and 0x4081 catch code that
  // looks at the bytes of a unit instead of the whole unit.
  const std::vector<UnitCase> cases = {
      {"separators",
       {'x', 0x2028, 'y', '\r', 0x2028, 'z', 0x2029, '\n', 'w'},
       {},
       {'x', '\r', 'y', '\r', 'z', '\r', 'w'}},
      {"CR then line separator", {'a', '\r', 0x2028, 'b'}, {}, {'a', '\r', 'b'}},
      {"paragraph separator then LF", {'a', 0x2029, '\n', 'b'}, {}, {'a', '\r', 'b'}},
      {"line separator then LF", {0x2028, '\n'}, {}, {'\r', '\r'}},
      {"separators survive a mask without LF and CR",
       {0x2028, '\n', 0x2029, '\r'},
       {.textControlMask = 0},
       {'\r', '\r'}},
      {"U+3000 is no space", {'a', 0x3000, 0x3000, 'b'}, Tabs(1, true), {'a', 0x3000, 0x3000, 'b'}},
      {"units 0x81 0x40 are a full-width space",
       {'a', 0x81, 0x40, 0x81, 0x40, 'b'},
       Tabs(2, true),
       {'a', '\t', 'b'}},
      {"units 0x81 0x40 without Shift-JIS",
       {'a', 0x81, 0x40, 0x81, 0x40, 'b'},
       Tabs(2),
       {'a', 0x81, 0x40, 0x81, 0x40, 'b'}},
      {"byte pair inside a unit is not a full-width space",
       {'a', 0x4081, 0x4081, 'b'},
       Tabs(1, true),
       {'a', 0x4081, 0x4081, 'b'}},
      {"NUL and 28 through every pass",
       {0, 28, ' ', 0, '\r', 28},
       Everything(1),
       {0, 28, '\t', 0, '\t', 28}},
      {"only dropped controls", {1, 2, 0x1b, 0x1f}, {}, {}},
      {"high values are no controls",
       {0x0101, 0x010d, 0x0d00, 0x0a0d, 0xffff},
       {},
       {0x0101, 0x010d, 0x0d00, 0x0a0d, 0xffff}},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizedUnits(c.input, c.options), c.expected);
    EXPECT_EQ(ReferenceNormalize(c.input, c.options), c.expected);
  }
}

// All passes are switched on, so each has to cope with length 0, and the 'q' values show that
// nothing is written.
TEST(Normalize, EmptyInput) {
  std::uint8_t byte = 'q';
  std::uint16_t unit = 'q';
  EXPECT_EQ(NormalizeBytes(&byte, 0, Everything(1)), 0u);
  EXPECT_EQ(NormalizeUnits(&unit, 0, Everything(1)), 0u);
  EXPECT_EQ(byte, 'q');
  EXPECT_EQ(unit, 'q');
}

template <typename Unit>
void CheckAgainstReference(std::uint32_t seed) {
  // The fixed seed starts the engine in the same state on every run.
  std::mt19937 random(seed);
  const std::vector<NormalizeOptions> sets = plaintext::testing::NormalizerOptionSets();
  // Consecutive lengths leave every possible remainder for code that works in blocks, and length 0
  // may pass a null data pointer.
  for (std::size_t length = 0; length <= 300; ++length) {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      std::vector<Unit> input;
      // The branch must be chosen at compile time, because a vector of one unit type can't be
      // assigned to a vector of the other.
      if constexpr (sizeof(Unit) == 1) {
        input = plaintext::testing::RandomBytes(random, length);
      } else {
        input = plaintext::testing::RandomUnits(random, length);
      }
      // Computed from `input`, which stays untouched; only the copy in `text` is rewritten.
      const std::vector<Unit> expected = ReferenceNormalize(input, sets[s]);
      std::vector<Unit> text = input;
      std::size_t count;
      if constexpr (sizeof(Unit) == 1) {
        count = NormalizeBytes(text.data(), text.size(), sets[s]);
      } else {
        count = NormalizeUnits(text.data(), text.size(), sets[s]);
      }
      // Checked before the resize, which would otherwise lengthen the text with zeros. A failed
      // ASSERT returns from this function, so the first mismatch ends the whole sweep.
      ASSERT_LE(count, length);
      text.resize(count);
      ASSERT_EQ(text, expected) << "length " << length << ", option set " << s;
    }
  }
}

TEST(Normalize, BytesMatchReference) {
  CheckAgainstReference<std::uint8_t>(1);
}
TEST(Normalize, UnitsMatchReference) {
  CheckAgainstReference<std::uint16_t>(2);
}

}  // namespace
