// Slicing never changes the imported text: for inputs of more than three slices, of every kind
// of line end and encoding and with every option set, the child stories one after the other
// hold exactly what cleaning the whole input at once gives, and each story is valid text by
// itself (no character split between two stories).
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/strings.h"
#include "host/value.h"
#include "hostside/reference/reference_characters.h"
#include "hostside/reference/reference_normalizer.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"
#include "text/normalize.h"

#ifdef CV_TEST_HAVE_ICU
#include <unicode/ucnv.h>
#endif

namespace {

constexpr std::size_t kSlice = plaintext::kSliceBytes;
constexpr std::size_t kInputSize = 3 * kSlice + 200000;

enum class Kind { kCrLf, kLf, kCr, kMixed, kUtf8, kUtf16Le, kUtf16Be, kShiftJis, kLongLine };

struct KindInfo {
  Kind kind;
  const char* name;
};
void PrintTo(const KindInfo& info, std::ostream* out) {
  *out << info.name;
}
const KindInfo kKinds[] = {
    {Kind::kCrLf, "crlf"},       {Kind::kLf, "lf"},         {Kind::kCr, "cr"},
    {Kind::kMixed, "mixed"},     {Kind::kUtf8, "utf8"},     {Kind::kUtf16Le, "utf16le"},
    {Kind::kUtf16Be, "utf16be"}, {Kind::kShiftJis, "sjis"}, {Kind::kLongLine, "longline"},
};

struct Options {
  bool removeLineEnd = false;
  bool removeParagraph = false;
  int spacesToTab = 0;  // 0: off
};

// Units of generated text before encoding: code units of the kind's encoding.
class Generator {
 public:
  Generator(Kind kind, unsigned seed) : kind_(kind), random_(seed) {}

  std::string Make() {
    std::string bytes;
    if (kind_ == Kind::kUtf8) bytes = "\xEF\xBB\xBF";
    if (kind_ == Kind::kUtf16Le) bytes = "\xFF\xFE";
    if (kind_ == Kind::kUtf16Be) bytes = "\xFE\xFF";
    if (kind_ == Kind::kLongLine) {
      while (bytes.size() < kSlice + 200000)
        bytes += Pick("word ", "  ", "x", "\t");
    }
    while (bytes.size() < kInputSize)
      AppendPiece(bytes);
    return bytes;
  }

 private:
  unsigned Roll(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  template <typename... T>
  std::string Pick(T... choices) {
    const std::string options[] = {choices...};
    return options[Roll(sizeof...(choices))];
  }

  std::string LineEnd() {
    switch (kind_) {
      case Kind::kCrLf:
      case Kind::kShiftJis:
        return Roll(4) == 0 ? "\r\n\r\n" : "\r\n";
      case Kind::kLf:
      case Kind::kUtf8:
        return Roll(4) == 0 ? "\n\n" : "\n";
      case Kind::kCr:
        return Roll(4) == 0 ? "\r\r\r" : "\r";
      default:
        return Pick("\r", "\n", "\r\n", "\n\r", "\r\n\r\n", "\r\x01\n", "\x0c");
    }
  }

  void AppendUnit16(std::string& bytes, unsigned unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    if (kind_ == Kind::kUtf16Be) {
      bytes += high;
      bytes += low;
    } else {
      bytes += low;
      bytes += high;
    }
  }

  void AppendPiece(std::string& bytes) {
    if (kind_ == Kind::kUtf16Le || kind_ == Kind::kUtf16Be) {
      static const unsigned kUnits[] = {'a',    ' ',    ' ', 13, 10,     0x2028, 0x2029, 0x4E2D,
                                        0x0D05, 0x010D, 9,   3,  0x3000, 0x81,   0x40};
      const unsigned roll = Roll(20);
      if (roll < 3) {
        AppendUnit16(bytes, 0xD800 + Roll(0x400));
        AppendUnit16(bytes, 0xDC00 + Roll(0x400));
      } else if (roll < 5) {
        AppendUnit16(bytes, 13);
        AppendUnit16(bytes, 10);
      } else {
        AppendUnit16(bytes, kUnits[Roll(sizeof kUnits / sizeof kUnits[0])]);
      }
      return;
    }
    if (kind_ == Kind::kUtf8) {
      bytes += Pick("a", "word", " ", "  ", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\t",
                    LineEnd());
      return;
    }
    if (kind_ == Kind::kShiftJis) {
      // Double-byte characters with trail bytes that are never 0x81, full-width spaces, ASCII.
      const unsigned roll = Roll(10);
      if (roll < 3) {
        bytes += static_cast<char>(0x88 + Roll(8));
        bytes += static_cast<char>(0x9F + Roll(0x5D));
      } else if (roll < 6) {
        bytes += "\x81\x40";
      } else {
        bytes += Pick("a", " ", "  ", LineEnd());
      }
      return;
    }
    const unsigned roll = Roll(12);
    if (roll < 2) {
      bytes += LineEnd();
    } else if (roll < 4) {
      bytes += std::string(1 + Roll(6), ' ');
    } else if (roll == 4) {
      bytes += Pick("\t", "\x01", "\x1c", "\x0b", std::string(1, '\0'));
    } else {
      bytes += Pick("a", "text", "\xE9", "x");
    }
  }

  Kind kind_;
  std::mt19937 random_;
};

void SetBool(CVPreferenceList* list, unsigned id, bool on) {
  CVPreference* preference = cvtest::FindPreference(list, id);
  ASSERT_NE(preference, nullptr) << id;
  Value* value = nullptr;
  const short content = on ? 1 : 0;
  ValueUtil::CreateValueBool16(content, value);
  preference->SetCurrentValue(value);
  delete value;
}

void SetInteger(CVPreferenceList* list, unsigned id, int number) {
  CVPreference* preference = cvtest::FindPreference(list, id);
  ASSERT_NE(preference, nullptr) << id;
  Value* value = nullptr;
  ValueUtil::CreateValueInteger32(number, value);
  preference->SetCurrentValue(value);
  delete value;
}

void SetCharacterSet(CVPreferenceList* list, const char* name) {
  auto* preference = static_cast<CVEnumPreference*>(cvtest::FindPreference(list, 1000));
  ASSERT_NE(preference, nullptr);
  preference->SetCurrentValue(CCVString(name, kCVWritingScriptDefault));
}

// What cleaning the whole input at once gives, as the bytes a child story stores.
std::string Expected(Kind kind, const std::string& input, const Options& options) {
  plaintext::NormalizeOptions clean;
  clean.removeLineEndReturns = options.removeLineEnd;
  clean.removeParagraphReturns = options.removeParagraph;
  clean.spacesToTab = options.spacesToTab != 0;
  clean.spacesToTabCount = options.spacesToTab;
  clean.shiftJisSpaces = kind == Kind::kShiftJis;
  if (kind == Kind::kUtf16Le || kind == Kind::kUtf16Be) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 2; i + 1 < input.size(); i += 2) {
      const unsigned first = static_cast<unsigned char>(input[i]);
      const unsigned second = static_cast<unsigned char>(input[i + 1]);
      units.push_back(static_cast<std::uint16_t>(kind == Kind::kUtf16Be ? first << 8 | second
                                                                        : second << 8 | first));
    }
    const std::vector<std::uint16_t> cleaned = plaintext::testing::ReferenceNormalize(units, clean);
    std::string bytes;
    for (std::uint16_t unit : cleaned) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  }
  const std::size_t skip = kind == Kind::kUtf8 ? 3 : 0;
  const std::vector<std::uint8_t> bytes(input.begin() + skip, input.end());
  const std::vector<std::uint8_t> cleaned = plaintext::testing::ReferenceNormalize(bytes, clean);
  return std::string(cleaned.begin(), cleaned.end());
}

// Each story is valid text of its encoding by itself.
void ExpectWhole(Kind kind, const std::string& story, std::size_t index) {
  SCOPED_TRACE("story " + std::to_string(index));
  ASSERT_FALSE(story.empty());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(story[i]); };
  if (kind == Kind::kUtf8) {
    EXPECT_NE(byte(0) & 0xC0, 0x80u) << "starts inside a sequence";
    std::size_t i = 0;
    while (i < story.size()) {
      const unsigned lead = byte(i);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, story.size()) << "ends inside a sequence";
      i += length;
    }
  } else if (kind == Kind::kUtf16Le || kind == Kind::kUtf16Be) {
    ASSERT_EQ(story.size() % 2, 0u);
    const unsigned first = byte(0) | byte(1) << 8;
    const unsigned last = byte(story.size() - 2) | byte(story.size() - 1) << 8;
    EXPECT_FALSE(first >= 0xDC00 && first <= 0xDFFF) << "starts with a low surrogate";
    EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "ends with a high surrogate";
  } else if (kind == Kind::kShiftJis) {
    std::size_t i = 0;
    while (i < story.size()) {
      const unsigned lead = byte(i);
      i += (lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0 ? 2 : 1;
    }
    EXPECT_EQ(i, story.size()) << "ends inside a double-byte character";
  }
}

using Slicing = cvtest::ReaderTestBase<::testing::TestWithParam<KindInfo>>;
using SlicingFixture = cvtest::ReaderTest;

TEST_P(Slicing, StoriesJoinToTheWholeCleanedInput) {
  const Kind kind = GetParam().kind;
  const std::string input = Generator(kind, 7).Make();
  for (int remove = 0; remove < 4; ++remove) {
    for (int spaces : {0, 1, 3}) {
      Options options;
      options.removeLineEnd = (remove & 1) != 0;
      options.removeParagraph = (remove & 2) != 0;
      options.spacesToTab = spaces;
      SCOPED_TRACE("remove " + std::to_string(remove) + " spaces " + std::to_string(spaces));

      cvtest::ImportRequest request;
      request.input = input;
      request.withOptions = true;
      request.textInDump = false;
      request.editOptions = [&](CVPreferenceList* list) {
        SetBool(list, 5100, options.removeLineEnd);
        SetBool(list, 5200, options.removeParagraph);
        SetBool(list, 6100, spaces != 0);
        if (spaces != 0) SetInteger(list, 6200, spaces);
        if (kind == Kind::kShiftJis) SetCharacterSet(list, "ShiftJIS");
      };
      const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
      ASSERT_EQ(outcome.errorCode, 0);
      ASSERT_GE(outcome.stories.size(), 4u);
      const std::string expected = Expected(kind, input, options);
      ASSERT_EQ(outcome.text.size(), expected.size());
      EXPECT_TRUE(outcome.text == expected) << "sliced text differs from the whole";
      for (std::size_t i = 0; i < outcome.stories.size(); ++i) {
        ExpectWhole(kind, outcome.stories[i], i);
      }
    }
  }
}

// Imports `input` without an options list, the dump without the text.
cvtest::ImportOutcome ImportWithDefaults(CVReader* reader, const std::string& input) {
  cvtest::ImportRequest request;
  request.input = input;
  request.textInDump = false;
  return cvtest::RunImport(reader, request);
}

// ASCII text as the input of `kind`: as it is for 8-bit text, as UTF-16 with its mark.
std::string InKind(Kind kind, const std::string& ascii) {
  if (kind != Kind::kUtf16Le && kind != Kind::kUtf16Be) return ascii;
  const bool big = kind == Kind::kUtf16Be;
  std::string input = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char unit : ascii) {
    input += big ? '\0' : unit;
    input += big ? unit : '\0';
  }
  return input;
}

// Stretches with no place to cut, longer than a slice, in 8-bit text and in both byte orders of
// UTF-16: with the default options the stories join to the whole input cleaned at once, so a
// CR LF pair is never parted into two returns, also when the slice ends between its halves.
TEST_F(SlicingFixture, BlankStretchesKeepTheirReturns) {
  struct Case {
    const char* name;
    std::string prefix;
    std::string piece;
    std::size_t times;
  };
  const Case cases[] = {
      {"crlf", "", "\r\n", 300000},
      {"spaces crlf", "", "   \r\n", 200000},
      {"a slice ending between CR and LF", "x", "\r\n", 300000},
      {"dropped controls between CR and LF", "x", "\r\x01\x02\n", 200000},
  };
  for (const Case& c : cases) {
    for (Kind kind : {Kind::kCrLf, Kind::kUtf16Le, Kind::kUtf16Be}) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(static_cast<int>(kind)));
      std::string ascii = c.prefix;
      for (std::size_t i = 0; i < c.times; ++i)
        ascii += c.piece;
      const std::string input = InKind(kind, ascii);
      const cvtest::ImportOutcome outcome = ImportWithDefaults(reader, input);
      ASSERT_EQ(outcome.errorCode, 0);
      ASSERT_GE(outcome.stories.size(), 2u);
      const std::string expected = Expected(kind, input, Options());
      EXPECT_TRUE(outcome.text == expected) << "sliced text differs from the whole";
      const std::size_t unit = kind == Kind::kCrLf ? 1 : 2;
      std::size_t returns = 0;
      for (std::size_t i = 0; i < outcome.text.size(); i += unit)
        returns += outcome.text[i] == '\r' ? 1 : 0;
      EXPECT_EQ(returns, c.times);
    }
  }
}

// UTF-16 line ends that the control filter makes: CR then U+2028 (a CR LF pair once filtered)
// and U+2029 then LF, in stretches with no place to cut, are never parted by a slice end.
TEST_F(SlicingFixture, SeparatorsPairWithReturnsAcrossSliceEnds) {
  for (const std::vector<unsigned>& pair :
       {std::vector<unsigned>{13, 0x2028}, std::vector<unsigned>{0x2029, 10}}) {
    SCOPED_TRACE(pair[0]);
    std::string input = "\xFF\xFEx";
    input += '\0';
    for (std::size_t i = 0; i < 3 * kSlice / 4 + 7; ++i) {
      for (unsigned unit : pair) {
        input += static_cast<char>(unit & 0xFF);
        input += static_cast<char>(unit >> 8);
      }
    }
    const cvtest::ImportOutcome outcome = ImportWithDefaults(reader, input);
    ASSERT_EQ(outcome.errorCode, 0);
    ASSERT_GE(outcome.stories.size(), 2u);
    EXPECT_TRUE(outcome.text == Expected(Kind::kUtf16Le, input, Options()))
        << "sliced text differs from the whole";
  }
}

// A CR and its LF with more than a slice of controls that the filter drops between them: the
// slice that opens with the CR cannot end before it, so the controls and the LF go with it, and
// the pair stays one return. In 8-bit text and in both byte orders of UTF-16.
TEST_F(SlicingFixture, ReturnAndLineFeedApartByMoreThanASliceOfDroppedControls) {
  const std::string ascii = "x\r" + std::string(kSlice + 10, '\x01') + "\ny\r\n";
  for (Kind kind : {Kind::kCrLf, Kind::kUtf16Le, Kind::kUtf16Be}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string input = InKind(kind, ascii);
    const cvtest::ImportOutcome outcome = ImportWithDefaults(reader, input);
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_GE(outcome.stories.size(), 2u);
    EXPECT_TRUE(outcome.text == Expected(kind, input, Options()))
        << "sliced text differs from the whole";
  }
}

// A character whose first unit opens a slice and whose other units follow more than a slice of
// controls that the filter drops: the slice takes them along, so the character stays whole.
TEST_F(SlicingFixture, CharacterApartByMoreThanASliceOfDroppedControls) {
  const std::string controls(kSlice + 10, '\x01');
  const std::string utf8 =
      "\xEF\xBB\xBF"
      "ab\xE8" +
      controls +
      "\xB5\xB5"
      "cd\r\n";
  std::string utf16 =
      "\xFF\xFE"
      "a\0b\0\x3D\xD8";
  for (char unit : controls) {
    utf16 += unit;
    utf16 += '\0';
  }
  utf16 += std::string(
      "\x00\xDE"
      "c\0d\0",
      6);
  const struct {
    Kind kind;
    std::string input;
  } cases[] = {{Kind::kUtf8, utf8}, {Kind::kUtf16Le, utf16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const cvtest::ImportOutcome outcome = ImportWithDefaults(reader, c.input);
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_GE(outcome.stories.size(), 2u);
    EXPECT_TRUE(outcome.text == Expected(c.kind, c.input, Options()))
        << "sliced text differs from the whole";
    for (std::size_t i = 0; i < outcome.stories.size(); ++i)
      ExpectWhole(c.kind, outcome.stories[i], i);
  }
}

// Double-byte text with no byte at or below 0x80 over more than a megabyte: the stories join to
// the input, and each decodes by itself in its character set, however the stretch is aligned.
TEST_F(SlicingFixture, LongDoubleByteStretchesAreNeverSplitInsideACharacter) {
  struct Case {
    const char* charset;
    const char* converter;  // the character set's name for the reference decoder
    std::string pair;       // one double-byte character
    std::string odd;        // what puts the stretch at an odd byte
  };
  const Case cases[] = {
      {"ShiftJIS", "Shift_JIS", "\x82\xA0", "\xB1"},  // a half-width katakana first
      {"GB2312", "GBK", "\xB0\xA1", "a"},
      {"GB18030", "GB18030", "\xB0\xA1", "a"},
      {"Chinese Big 5", "Big5", "\xA4\xA1", "a"},
      {"KSC5601", "windows-949", "\xB0\xA1", "a"},
  };
  for (const Case& c : cases) {
    for (bool odd : {false, true}) {
      SCOPED_TRACE(std::string(c.charset) + (odd ? " odd" : " even"));
      std::string input = odd ? c.odd : "";
      for (int i = 0; i < 600000; ++i)
        input += c.pair;
      cvtest::ImportRequest request;
      request.input = input;
      request.withOptions = true;
      request.textInDump = false;
      request.editOptions = [&](CVPreferenceList* list) { SetCharacterSet(list, c.charset); };
      const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
      ASSERT_EQ(outcome.errorCode, 0);
      ASSERT_GE(outcome.stories.size(), 2u);
      EXPECT_TRUE(outcome.text == input) << "joined stories differ from the input";
      for (std::size_t i = 0; i < outcome.stories.size(); ++i) {
        const std::string& story = outcome.stories[i];
        SCOPED_TRACE("story " + std::to_string(i) + " of " + std::to_string(story.size()));
        // Every byte of the stretch is a lead or a trail: a story starts on a lead and ends
        // after a trail.
        std::size_t at = 0;
        if (odd && i == 0) at = c.odd.size();
        if (at < story.size()) {
          EXPECT_EQ(story[at], c.pair[0]) << "starts inside a character";
          EXPECT_EQ((story.size() - at) % 2, 0u) << "ends inside a character";
        }
#ifdef CV_TEST_HAVE_ICU
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(c.converter, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        std::vector<UChar> units(story.size() + 1);
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), story.data(),
                      static_cast<int32_t>(story.size()), &status);
        EXPECT_TRUE(U_SUCCESS(status)) << "does not decode alone: " << u_errorName(status);
        ucnv_close(converter);
#endif
      }
    }
  }
}

// Faults the small-slice fuzzers found in code-page text with no place to cut (each case is
// built from the slice size, so it reaches the same slice edge in every build): the stories
// join to the whole input cleaned at once and none ends inside a character of the whole text.
TEST_F(SlicingFixture, CodePageSliceEdgesFoundByTheFuzzers) {
  constexpr std::size_t kPiece = plaintext::kExtraPieceBytes;
  const auto pairs = [](const std::string& pair, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
      text += pair;
    return text;
  };
  struct Case {
    const char* name;
    const char* charset;
    Options options;
    std::string input;
  };
  const Case cases[] = {
      // The only byte below 0x80 in the slice is a dropped control between the lead and the
      // trail of a character: no place to cut there.
      {"a cut after dropped controls inside a character",
       "GB2312",
       {},
       pairs("\xB0\xA1", kSlice - 16) + "\xB0\x01\xA1" + pairs("\xB0\xA1", 3 * kSlice)},
      // Dropped controls inside every character: the bound ends the story after a whole one
      // as the text is once cleaned.
      {"dropped controls inside characters at the bound",
       "GB2312",
       {},
       pairs("\xB0\x17\x17\xA1", 3 * kSlice)},
      // A lead and a digit with no four-byte character behind them stand alone; the story at
      // the bound ends before the character that crosses it.
      {"GB18030 lead and digit that begin no four bytes, at the bound",
       "GB18030",
       {},
       pairs("\xB0\xA1", 2 * kSlice - 4) + "\xDE\x32\xFF\xA9" + pairs("\xA9\xB0", kSlice)},
      // The sixteenth piece ends in a lead and a digit, the first half of four bytes: the
      // story still ends at the bound, before them.
      {"GB18030 four bytes begun at the end of the sixteenth piece",
       "GB18030",
       {},
       pairs("\xB0\xA1", 2 * kSlice - 2) + "\x81\x30\x81\x30" + pairs("\xB0\xA1", kSlice)},
      // A whole sixteenth piece of dropped controls inside a character: the story ends after
      // the character, a few bytes past the pieces.
      {"a character parted by a piece of dropped controls at the bound",
       "ShiftJIS",
       {},
       "\xB1" + pairs("\x88\xA0", 2 * kSlice - kPiece - 2) + "\x88" +
           std::string(kPiece + 4, '\x17') + "\xA0" + pairs("\x88\xA0", kSlice)},
      // The first extension piece ends in a CR whose LF opens the next slice.
      {"a CR LF pair parted by the end of an extension piece",
       "ANSI",
       {},
       std::string(kSlice + kPiece - 1, '\xE9') + "\r\nwords" + pairs("\xE9", kSlice)},
      // A run of two full-width spaces whose last one is parted by the end of a piece.
      {"Shift-JIS full-width spaces across extension pieces",
       "ShiftJIS",
       {false, false, 2},
       "\xB1" + pairs("\x88\xA0", kSlice + kPiece - 4) + "\x81\x40\x81\x40" +
           pairs("\x88\xA0", kSlice)},
      // The same with a dropped control between the two.
      {"Shift-JIS full-width spaces and a dropped control across extension pieces",
       "ShiftJIS",
       {false, false, 2},
       pairs("\x88\xA0", kSlice + kPiece - 4) + "\x81\x40\x01\x81\x40" + pairs("\x88\xA0", kSlice)},
      // A return that the removal turns into a space, before a full-width space so parted.
      {"Shift-JIS return and full-width space across extension pieces",
       "ShiftJIS",
       {true, false, 2},
       pairs("\x88\xA0", kSlice + kPiece - 2) + "\r\x81\x40" + pairs("\x88\xA0", kSlice)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cvtest::ImportRequest request;
    request.input = c.input;
    request.withOptions = true;
    request.textInDump = false;
    request.editOptions = [&](CVPreferenceList* list) {
      SetCharacterSet(list, c.charset);
      SetBool(list, 5100, c.options.removeLineEnd);
      SetBool(list, 5200, c.options.removeParagraph);
      SetBool(list, 6100, c.options.spacesToTab != 0);
      if (c.options.spacesToTab != 0) SetInteger(list, 6200, c.options.spacesToTab);
    };
    const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
    ASSERT_EQ(outcome.errorCode, 0);
    ASSERT_GE(outcome.stories.size(), 2u);
    const Kind kind = std::string(c.charset) == "ShiftJIS" ? Kind::kShiftJis : Kind::kCrLf;
    EXPECT_TRUE(outcome.text == Expected(kind, c.input, c.options))
        << "sliced text differs from the whole";
    const auto shape =
        std::string(c.charset) == "ShiftJIS"  ? plaintext::testing::CodePageShape::kShiftJis
        : std::string(c.charset) == "GB18030" ? plaintext::testing::CodePageShape::kGb18030
                                              : plaintext::testing::CodePageShape::kDoubleByte;
    const std::vector<bool> starts = plaintext::testing::CharacterStarts(outcome.text, shape);
    std::size_t end = 0;
    for (std::size_t i = 0; i + 1 < outcome.stories.size(); ++i) {
      end += outcome.stories[i].size();
      EXPECT_LE(outcome.stories[i].size(), plaintext::kMaxStoryBytes) << "story " << i;
      EXPECT_TRUE(starts[end]) << "story " << i << " ends inside a character";
    }
  }
}

// Every class of character at a slice end: each UTF-8 lead class, surrogate pairs in both byte
// orders of UTF-16 and each double-byte character set. UTF-8 and UTF-16: the slice ends after
// each of the character's units but its last, once after text (the cut falls before the
// character) and once with no safe cut at all (the character opens the slice and dropped
// controls fill it, so its other units come after the slice). Double-byte text: a stretch with no
// safe cut, starting at an even byte and at an odd one, so that the slice and its bound end after
// a trail byte or after a lead. The stories join to the whole input cleaned at once and none
// ends inside a character of the whole text.
TEST_F(SlicingFixture, EveryCharacterClassAtASliceEnd) {
  namespace reference = cvhostside::reference;
  struct Row {
    const char* name;
    const char* charset;    // chosen in the options, or null: the mark chooses
    Kind kind;              // kUtf8, kUtf16Le, kUtf16Be, or kCrLf for code-page text
    std::string character;  // its bytes as the input holds them
    reference::CodePageShape shape;
  };
  using Shape = reference::CodePageShape;
  const auto be = [](std::initializer_list<unsigned> units) {
    std::string bytes;
    for (unsigned unit : units) {
      bytes += static_cast<char>(unit >> 8);
      bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
  };
  const auto le = [](std::initializer_list<unsigned> units) {
    std::string bytes;
    for (unsigned unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const Row rows[] = {
      {"UTF-8 lead C2", nullptr, Kind::kUtf8, "\xC2\x80", Shape::kSingleByte},
      {"UTF-8 lead DF", nullptr, Kind::kUtf8, "\xDF\xBF", Shape::kSingleByte},
      {"UTF-8 lead E0", nullptr, Kind::kUtf8, "\xE0\xA0\x80", Shape::kSingleByte},
      {"UTF-8 lead E1", nullptr, Kind::kUtf8, "\xE1\x80\x80", Shape::kSingleByte},
      {"UTF-8 lead EC", nullptr, Kind::kUtf8, "\xEC\xBF\xBF", Shape::kSingleByte},
      {"UTF-8 lead ED", nullptr, Kind::kUtf8, "\xED\x9F\xBF", Shape::kSingleByte},
      {"UTF-8 lead EE", nullptr, Kind::kUtf8, "\xEE\x80\x80", Shape::kSingleByte},
      {"UTF-8 lead EF", nullptr, Kind::kUtf8, "\xEF\xBF\xBD", Shape::kSingleByte},
      {"UTF-8 lead F0", nullptr, Kind::kUtf8, "\xF0\x90\x80\x80", Shape::kSingleByte},
      {"UTF-8 lead F1", nullptr, Kind::kUtf8, "\xF1\x80\x80\x80", Shape::kSingleByte},
      {"UTF-8 lead F3", nullptr, Kind::kUtf8, "\xF3\xBF\xBF\xBF", Shape::kSingleByte},
      {"UTF-8 lead F4", nullptr, Kind::kUtf8, "\xF4\x8F\xBF\xBF", Shape::kSingleByte},
      {"UTF-16 LE surrogates D800 DC00", nullptr, Kind::kUtf16Le, le({0xD800, 0xDC00}),
       Shape::kSingleByte},
      {"UTF-16 LE surrogates DBFF DFFF", nullptr, Kind::kUtf16Le, le({0xDBFF, 0xDFFF}),
       Shape::kSingleByte},
      {"UTF-16 BE surrogates D800 DC00", nullptr, Kind::kUtf16Be, be({0xD800, 0xDC00}),
       Shape::kSingleByte},
      {"UTF-16 BE surrogates DBFF DFFF", nullptr, Kind::kUtf16Be, be({0xDBFF, 0xDFFF}),
       Shape::kSingleByte},
      {"ShiftJIS lead 81-9F", "ShiftJIS", Kind::kCrLf, "\x88\xA0", Shape::kShiftJis},
      {"ShiftJIS lead E0-FC", "ShiftJIS", Kind::kCrLf, "\xFC\xFC", Shape::kShiftJis},
      {"ShiftJIS 83pv", "Recommend:ShiftJIS 83pv", Kind::kCrLf, "\x81\x81", Shape::kShiftJis},
      {"ShiftJIS 90pv", "ShiftJIS 90pv", Kind::kCrLf, "\x9F\xFC", Shape::kShiftJis},
      {"ShiftJIS 90ms", "ShiftJIS 90ms", Kind::kCrLf, "\xE0\x80", Shape::kShiftJis},
      {"GB2312", "GB2312", Kind::kCrLf, "\xB0\xA1", Shape::kDoubleByte},
      {"GB2312 trail 80", "GB2312", Kind::kCrLf, "\x81\x80", Shape::kDoubleByte},
      {"GB18030 two bytes", "GB18030", Kind::kCrLf, "\xFE\xFE", Shape::kGb18030},
      {"GB18030 four bytes", "GB18030", Kind::kCrLf, "\x81\x30\x81\x30", Shape::kGb18030},
      {"Big 5", "Chinese Big 5", Kind::kCrLf, "\xA4\xA1", Shape::kDoubleByte},
      {"KSC5601", "KSC5601", Kind::kCrLf, "\xB0\xA1", Shape::kDoubleByte},
      {"KSC5601 trail 80", "KSC5601", Kind::kCrLf, "\xFE\x80", Shape::kDoubleByte},
  };
  const std::string tail = "ab\r\n";
  for (const Row& row : rows) {
    const bool wide = row.kind == Kind::kUtf16Le || row.kind == Kind::kUtf16Be;
    const bool codePage = row.kind == Kind::kCrLf;
    const std::string mark = row.kind == Kind::kUtf8      ? "\xEF\xBB\xBF"
                             : row.kind == Kind::kUtf16Le ? "\xFF\xFE"
                             : row.kind == Kind::kUtf16Be ? "\xFE\xFF"
                                                          : "";
    const std::size_t unitBytes = wide ? 2 : 1;
    std::vector<std::pair<std::string, std::string>> inputs;  // variant, input
    if (codePage) {
      // A stretch of the character with nothing below 0x81 but its trail bytes, after 0 to 3
      // bytes 0x80 that stand alone, past the bound of one story.
      const std::size_t offsets = row.character.size();
      for (std::size_t offset = 0; offset < offsets; ++offset) {
        std::string input(offset, '\x80');
        while (input.size() < 3 * kSlice)
          input += row.character;
        inputs.emplace_back("no safe cut, stretch at byte " + std::to_string(offset), input + tail);
      }
    }
    // The slice ends after `have` units of the character.
    for (std::size_t have = unitBytes; have < row.character.size(); have += unitBytes) {
      const std::string head = row.character.substr(0, have);
      const std::string rest = row.character.substr(have);
      std::string afterText = mark + std::string(kSlice - have, 'x');
      if (wide)
        afterText = mark + InKind(row.kind, std::string((kSlice - have) / 2, 'x')).substr(2);
      inputs.emplace_back("after text, " + std::to_string(have) + " bytes in the slice",
                          afterText + row.character + std::string(kSlice, 'y') + tail);
      if (codePage) continue;
      // Dropped controls fill the slice after the character's first units.
      std::string controls = InKind(row.kind, std::string((kSlice - have) / unitBytes, '\x01'));
      if (wide) controls = controls.substr(2);
      inputs.emplace_back(
          "no safe cut, " + std::to_string(have) + " bytes in the slice",
          mark + head + controls + rest + InKind(row.kind, tail).substr(wide ? 2 : 0));
    }
    for (const auto& [variant, input] : inputs) {
      SCOPED_TRACE(std::string(row.name) + ", " + variant);
      cvtest::ImportRequest request;
      request.input = input;
      request.textInDump = false;
      if (row.charset != nullptr) {
        request.withOptions = true;
        request.editOptions = [&](CVPreferenceList* list) { SetCharacterSet(list, row.charset); };
      }
      const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
      ASSERT_EQ(outcome.errorCode, 0);
      ASSERT_GE(outcome.stories.size(), 2u);
      EXPECT_TRUE(outcome.text == Expected(row.kind, input, Options()))
          << "sliced text differs from the whole";
      const std::vector<bool> starts =
          codePage ? reference::CharacterStarts(outcome.text, row.shape) : std::vector<bool>();
      std::size_t end = 0;
      for (std::size_t i = 0; i + 1 < outcome.stories.size(); ++i) {
        end += outcome.stories[i].size();
        EXPECT_LE(outcome.stories[i].size(), codePage ? plaintext::kMaxStoryBytes : kSlice)
            << "story " << i;
        const bool split = row.kind == Kind::kUtf8 ? reference::SplitsUtf8(outcome.text, end)
                           : wide                  ? reference::SplitsUtf16(outcome.text, end)
                                                   : !starts[end];
        EXPECT_FALSE(split) << "story " << i << " of " << outcome.stories[i].size()
                            << " bytes ends inside a character";
      }
    }
  }
}

// Imports `input` with the character set and clean-up options given; with `noSeekAfterInit`,
// a seek after those of GetImportPrefs and Init (two each, to the start and back or past the
// mark) fails the import.
cvtest::ImportOutcome ImportWith(CVReader* reader, const std::string& input, const char* charset,
                                 const Options& options, bool noSeekAfterInit = false) {
  cvtest::ImportRequest request;
  request.input = input;
  request.withOptions = true;
  request.textInDump = false;
  if (noSeekAfterInit) request.script.failSeekAt = 5;
  request.editOptions = [&](CVPreferenceList* list) {
    SetCharacterSet(list, charset);
    SetBool(list, 5100, options.removeLineEnd);
    SetBool(list, 5200, options.removeParagraph);
    SetBool(list, 6100, options.spacesToTab != 0);
    if (options.spacesToTab != 0) SetInteger(list, 6200, options.spacesToTab);
  };
  return cvtest::RunImport(reader, request);
}

std::vector<std::size_t> StorySizes(const cvtest::ImportOutcome& outcome) {
  std::vector<std::size_t> sizes;
  for (const std::string& story : outcome.stories)
    sizes.push_back(story.size());
  return sizes;
}

// ASCII words and spaces, no line end, `units` long.
std::string Words(std::size_t units) {
  std::string ascii;
  while (ascii.size() < units)
    ascii += "abcdefg ";
  ascii.resize(units);
  return ascii;
}

// A full slice whose last unit is a CR, in 8-bit text and in both byte orders of UTF-16. Without
// the removal options it is taken whole, with no seek after Init, whatever follows: an LF after
// it, also behind dropped controls, is joined to the CR, so the next story starts after it. Under
// a removal option it is taken whole when a word or the end of the input follows, and otherwise
// cut earlier, so that a run of returns or a return and a space are not parted.
TEST_F(SlicingFixture, AFullSliceEndingInAReturnIsTakenWhole) {
  struct Row {
    const char* name;
    std::string after;  // what follows the slice's last CR
    Options options;
    std::vector<std::size_t> units;  // each story's length in units, or empty: not whole
  };
  const std::size_t slice = kSlice;  // in units of 8-bit text; halved for UTF-16
  const Options spaces{false, false, 2};
  const Row rows[] = {
      {"a word follows", "xyz", {}, {slice, 3}},
      {"a word follows, spaces to tab", "xyz", {false, false, 1}, {slice, 3}},
      {"a CR follows", "\rxyz", {}, {slice, 4}},
      {"a space follows", " xyz", {}, {slice, 4}},
      {"spaces follow, spaces to tab", "   xyz", spaces, {slice, 4}},
      {"a tab follows", "\txyz", {}, {slice, 4}},
      {"a control follows", "\x01xyz", {}, {slice, 3}},
      {"its LF follows", "\nxyz", {}, {slice, 3}},
      {"its LF follows, spaces to tab", "\n  xyz", spaces, {slice, 4}},
      {"its LF follows dropped controls", "\x01\x02\nxyz", {}, {slice, 3}},
      {"two LFs follow", "\n\nxyz", {}, {slice, 4}},
      {"the input ends", "", {}, {slice}},
      {"a word follows, returns removed", "xyz", {true, true, 0}, {slice, 3}},
      {"the input ends, returns removed", "", {true, false, 0}, {slice}},
      {"an LF follows, returns removed", "\nxyz", {true, false, 0}, {}},
      {"a CR follows, paragraph returns removed", "\rxyz", {false, true, 0}, {}},
      {"a space follows, line-end returns removed and spaces to tab", " xyz", {true, false, 2}, {}},
  };
  for (const Row& row : rows) {
    const bool removal = row.options.removeLineEnd || row.options.removeParagraph;
    for (Kind kind : {Kind::kCrLf, Kind::kUtf16Le, Kind::kUtf16Be}) {
      const std::size_t unitBytes = kind == Kind::kCrLf ? 1 : 2;
      SCOPED_TRACE(std::string(row.name) + " kind " + std::to_string(static_cast<int>(kind)));
      const std::string input = InKind(kind, Words(slice / unitBytes - 1) + "\r" + row.after);
      const cvtest::ImportOutcome outcome =
          ImportWith(reader, input, "ANSI", row.options, !removal);
      ASSERT_EQ(outcome.errorCode, 0) << "a seek after Init";
      EXPECT_TRUE(outcome.text == Expected(kind, input, row.options))
          << "sliced text differs from the whole";
      if (row.units.empty()) {
        ASSERT_FALSE(outcome.stories.empty());
        EXPECT_LT(outcome.stories[0].size(), slice) << "taken whole";
        continue;
      }
      std::vector<std::size_t> bytes;
      for (std::size_t i = 0; i < row.units.size(); ++i)
        bytes.push_back(i == 0 ? row.units[i] : row.units[i] * unitBytes);
      EXPECT_EQ(StorySizes(outcome), bytes);
    }
  }
}

// The CR that ends a full slice waits for its LF behind whole slices of dropped controls, and
// an LF joined to it is joined only once: a slice of nothing but that LF and dropped controls
// leaves the next LF a return of its own. The middle story is empty.
TEST_F(SlicingFixture, AReturnWaitsForItsLineFeedAcrossSlicesOfDroppedControls) {
  for (Kind kind : {Kind::kCrLf, Kind::kUtf16Le, Kind::kUtf16Be}) {
    const std::size_t unitBytes = kind == Kind::kCrLf ? 1 : 2;
    const std::size_t units = kSlice / unitBytes;  // a slice in units
    const std::string slice = Words(units - 1) + "\r";
    const struct {
      const char* name;
      std::string after;
      std::vector<std::size_t> units;  // each story's length in units
    } rows[] = {
        {"its LF after a slice of dropped controls",
         std::string(units, '\x01') + "\nxyz",
         {units, 0, 3}},
        {"its LF and a slice of dropped controls, then an LF",
         "\n" + std::string(units - 1, '\x02') + "\nxyz",
         {units, 0, 4}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " kind " + std::to_string(static_cast<int>(kind)));
      const std::string input = InKind(kind, slice + row.after);
      const cvtest::ImportOutcome outcome = ImportWith(reader, input, "ANSI", Options(), true);
      ASSERT_EQ(outcome.errorCode, 0) << "a seek after Init";
      EXPECT_TRUE(outcome.text == Expected(kind, input, Options()))
          << "sliced text differs from the whole";
      std::vector<std::size_t> bytes;
      for (std::size_t size : row.units)
        bytes.push_back(size * unitBytes);
      EXPECT_EQ(StorySizes(outcome), bytes);
    }
  }
}

// A full slice with no line end at all is taken whole, with no seek after Init, in every
// encoding, unless its end could part something that goes on after it: a UTF-8 sequence, a
// surrogate pair or a code-page character (the slice then ends before the character, also in
// code-page text that ends in a byte above 0x80), or, under spaces to tab, a run of spaces (the
// slice ends before the run).
TEST_F(SlicingFixture, AFullSliceWithNoLineEndIsTakenWhole) {
  struct Row {
    const char* name;
    Kind kind;          // kCrLf: code-page text (ANSI); kShiftJis: Shift-JIS
    std::string slice;  // the first slice, after the mark
    std::string after;  // what follows it
    Options options;
    std::vector<std::size_t> sizes;  // the stories as stored; empty: cut before the slice's end
  };
  const std::string a(kSlice, 'a');
  const std::string a16 = InKind(Kind::kUtf16Le, std::string(kSlice / 2, 'a')).substr(2);
  const std::string a16be = InKind(Kind::kUtf16Be, std::string(kSlice / 2, 'a')).substr(2);
  const auto last = [](std::string text, const std::string& end) {
    return text.replace(text.size() - end.size(), end.size(), end);
  };
  const Row rows[] = {
      {"one slice of letters, code page", Kind::kCrLf, a, "", {}, {kSlice}},
      {"one slice of letters, UTF-8", Kind::kUtf8, a, "", {}, {kSlice}},
      {"one slice of letters, UTF-16 LE", Kind::kUtf16Le, a16, "", {}, {kSlice}},
      {"one slice of letters, UTF-16 BE", Kind::kUtf16Be, a16be, "", {}, {kSlice}},
      {"letters follow, code page", Kind::kCrLf, a, "bcd", {}, {kSlice, 3}},
      {"letters follow, UTF-8", Kind::kUtf8, a, "bcd", {}, {kSlice, 3}},
      {"letters follow, UTF-16 LE", Kind::kUtf16Le, a16, std::string("b\0c\0", 4), {}, {kSlice, 4}},
      {"words, spaces at the end", Kind::kCrLf, last(Words(kSlice), "  "), "  b", {}, {kSlice, 3}},
      {"a UTF-8 character follows", Kind::kUtf8, a, "\xC3\xA9", {}, {kSlice, 2}},
      {"a control follows",
       Kind::kUtf8,
       a,
       "\x01"
       "b",
       {},
       {kSlice, 1}},
      {"a high byte at the end, code page", Kind::kCrLf, last(a, "\xE9"), "bcd", {}, {}},
      {"spaces across the end, spaces to tab",
       Kind::kCrLf,
       last(Words(kSlice), "  "),
       "  b",
       {false, false, 3},
       {}},
      {"Shift-JIS full-width spaces across the end, spaces to tab",
       Kind::kShiftJis,
       last(a, "\x81\x40"),
       "\x81\x40"
       "b",
       {false, false, 2},
       {}},
      {"Shift-JIS full-width spaces at the end, spaces to tab off",
       Kind::kShiftJis,
       last(a, "\x81\x40"),
       "\x81\x40"
       "b",
       {},
       {kSlice, 3}},
      {"a UTF-8 sequence across the end",
       Kind::kUtf8,
       last(a, "\xE4\xB8"),
       "\xAD"
       "b",
       {},
       {}},
      {"a surrogate pair across the end",
       Kind::kUtf16Le,
       last(a16, "\x3D\xD8"),
       std::string("\x00\xDE", 2),
       {},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string mark = row.kind == Kind::kUtf8      ? "\xEF\xBB\xBF"
                             : row.kind == Kind::kUtf16Le ? "\xFF\xFE"
                             : row.kind == Kind::kUtf16Be ? "\xFE\xFF"
                                                          : "";
    ASSERT_EQ(row.slice.size(), kSlice);
    const std::string input = mark + row.slice + row.after;
    const bool whole = !row.sizes.empty();
    const char* charset = row.kind == Kind::kShiftJis ? "ShiftJIS" : "ANSI";
    const cvtest::ImportOutcome outcome = ImportWith(reader, input, charset, row.options, whole);
    ASSERT_EQ(outcome.errorCode, 0) << "a seek after Init";
    EXPECT_TRUE(outcome.text == Expected(row.kind, input, row.options))
        << "sliced text differs from the whole";
    if (whole) {
      EXPECT_EQ(StorySizes(outcome), row.sizes);
    } else {
      ASSERT_FALSE(outcome.stories.empty());
      EXPECT_LT(outcome.stories[0].size(), kSlice) << "taken whole";
      for (std::size_t i = 0; i < outcome.stories.size(); ++i)
        ExpectWhole(row.kind, outcome.stories[i], i);
    }
  }
}

// Code-page text with no safe cut in a slice goes on in extension pieces; a story that ends with
// a piece ends at that piece's last safe cut, and the next slice starts there, so that a run of
// returns or spaces that goes on past the piece is not parted: with each removal option, with
// spaces to tab, and after Shift-JIS text.
TEST_F(SlicingFixture, AStoryOfExtensionPiecesEndsAtTheLastSafeCutOfItsLastPiece) {
  constexpr std::size_t kPiece = plaintext::kExtraPieceBytes;
  const auto times = [](const std::string& text, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
      out += text;
    return out;
  };
  struct Row {
    const char* name;
    const char* charset;
    std::string slice;  // a slice with no safe cut
    std::string piece;  // repeated to fill the first extension piece
    std::string after;
    Options options;
    std::vector<std::size_t> sizes;  // the stories as stored
  };
  const std::string high(kSlice, '\xE9');
  const std::string sjis = times("\x88\xA0", kSlice);
  const Row rows[] = {
      {"a line-end return before a paragraph break",
       "ANSI",
       high,
       "abc\r",
       "\rx",
       {true, false, 0},
       {kSlice + kPiece - 4, 6}},
      {"spaces before spaces",
       "ANSI",
       high,
       "ab  ",
       "  x",
       {false, false, 3},
       {kSlice + kPiece - 3, 3}},
      {"a paragraph break before a return",
       "ANSI",
       high,
       "ab\r\r",
       "\rx",
       {false, true, 0},
       {kSlice + 3 * (kPiece / 4 - 1), 4}},
      {"a line-end return after Shift-JIS text",
       "ShiftJIS",
       sjis,
       "abc\r",
       "\rx",
       {true, false, 0},
       {kSlice + kPiece - 4, 6}},
      // A last piece with no safe cut that ends in a CR whose LF follows: the LF is joined to
      // it; under a removal option the CR goes to the next slice with its LF.
      {"a piece ending in a CR, its LF after it",
       "ANSI",
       high,
       std::string(kPiece - 1, '\xE9') + "\r",
       "\nx",
       {},
       {kSlice + kPiece, 1}},
      {"a piece ending in a CR, its LF after it, returns removed",
       "ANSI",
       high,
       std::string(kPiece - 1, '\xE9') + "\r",
       "\nx",
       {true, false, 0},
       {kSlice + kPiece - 1, 2}},
      // The extension follows the last byte the control filter keeps, not the last one read.
      {"a high byte and trailing dropped controls",
       "ANSI",
       high.substr(2) + "\x01\x01",
       "ab  ",
       "x",
       {},
       {kSlice - 2 + kPiece - 3, 4}},
      // A piece that keeps nothing leaves the story ending in its high byte: it goes on.
      {"a piece of dropped controls after a high byte",
       "ANSI",
       high,
       "\x01",
       times("ab  ", kPiece) + "x",
       {},
       {kSlice + kPiece - 3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string input = row.slice + times(row.piece, kPiece) + row.after;
    const cvtest::ImportOutcome outcome = ImportWith(reader, input, row.charset, row.options);
    ASSERT_EQ(outcome.errorCode, 0);
    const Kind kind = std::string(row.charset) == "ShiftJIS" ? Kind::kShiftJis : Kind::kCrLf;
    EXPECT_TRUE(outcome.text == Expected(kind, input, row.options))
        << "sliced text differs from the whole";
    EXPECT_EQ(StorySizes(outcome), row.sizes);
  }
}

// Shift-JIS full-width spaces under spaces to tab, in a run longer than a slice and its pieces:
// while the story goes on, a trailing run is kept back at the buffer's start for the next piece,
// but never more of it than leaves room there for a piece (a sanitizer build with release-size
// slices reads past the buffer otherwise). The run is parted, the one exception: each part long
// enough becomes a tab, a shorter one stays as full-width spaces, and nothing else changes.
TEST_F(SlicingFixture, AFullWidthSpaceRunLongerThanASliceIsPartedWithinTheBuffer) {
  for (std::size_t pairs : {kSlice / 2, kSlice, 3 * kSlice}) {
    SCOPED_TRACE(std::to_string(pairs) + " full-width spaces");
    std::string input = "\xB1";
    for (std::size_t i = 0; i < pairs; ++i)
      input += "\x81\x40";
    input += "x\r\n";
    const cvtest::ImportOutcome outcome = ImportWith(reader, input, "ShiftJIS", {false, false, 2});
    ASSERT_EQ(outcome.errorCode, 0);
    const std::string& text = outcome.text;
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(0, 2), "\xB1\t");
    EXPECT_EQ(text.substr(text.size() - 2), "x\r");
    std::size_t i = 2;
    while (i + 2 < text.size()) {
      if (text[i] == '\t') {
        ++i;
      } else {
        ASSERT_EQ(text.substr(i, 2), "\x81\x40") << "at " << i;
        i += 2;
      }
    }
    for (std::size_t k = 0; k < outcome.stories.size(); ++k)
      EXPECT_LE(outcome.stories[k].size(), plaintext::kMaxStoryBytes) << "story " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Slicing, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindInfo>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
