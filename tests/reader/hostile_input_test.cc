// Hostile inputs: lines of 10 MiB without a line end in every encoding, odd-length UTF-16,
// lone surrogates and broken UTF-8 at the edges of slices, text made only of control
// characters or of NULs, extreme spaces-to-tab counts and preference lists that are not the
// one offered. Each imports without a crash and within a bounded amount of memory; the child
// stories one after the other hold exactly the reference cleaning of the whole input, and each
// story's run covers its text from position 0 to its last unit.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "host/strings.h"
#include "hostside/reference/reference_normalizer.h"
#include "tests/options/option_lists.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"
#include "text/normalize.h"

namespace {

using cvtest::ImportOutcome;
using cvtest::ImportRequest;
using cvtest::Member;
using cvtest::Nth;
using Edit = std::function<void(CVPreferenceList*)>;

constexpr std::size_t kSlice = plaintext::kSliceBytes;
// Lines of 20 slices (10 MiB in a release).
constexpr std::size_t kLong = 20 * kSlice;

std::string Repeat(const std::string& piece, std::size_t atLeast, std::string text = "") {
  while (text.size() < atLeast)
    text += piece;
  return text;
}

void PutUnit(std::string& bytes, unsigned unit, bool bigEndian) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  bytes += bigEndian ? high : low;
  bytes += bigEndian ? low : high;
}

std::string Utf16(const std::vector<unsigned>& units, bool bigEndian) {
  std::string bytes;
  for (unsigned unit : units)
    PutUnit(bytes, unit, bigEndian);
  return bytes;
}

const char kLeMark[] = "\xFF\xFE";
const char kBeMark[] = "\xFE\xFF";
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// How the reference reads the input: bytes behind a mark of `skip` bytes, or UTF-16 units.
enum class Decode { kBytes, kUtf16Le, kUtf16Be };

struct Case {
  const char* name;
  std::string input;
  Decode decode = Decode::kBytes;
  std::size_t skip = 0;
  plaintext::NormalizeOptions clean;  // the options the import runs with, for the reference
  Edit edit;                          // the host's choices in the offered list; none: no list
  bool positionsInUnits = false;      // UTF-16 positions counted in units, not bytes
};

Case Bytes(const char* name, std::string input, std::size_t skip = 0) {
  Case c;
  c.name = name;
  c.input = std::move(input);
  c.skip = skip;
  return c;
}

Case Wide(const char* name, std::string input, bool bigEndian) {
  Case c = Bytes(name, std::move(input), 2);
  c.decode = bigEndian ? Decode::kUtf16Be : Decode::kUtf16Le;
  return c;
}

// What cleaning the whole input at once gives, as the bytes the child stories store.
std::string Reference(const Case& c) {
  if (c.decode == Decode::kBytes) {
    const std::vector<std::uint8_t> bytes(c.input.begin() + static_cast<long>(c.skip),
                                          c.input.end());
    const std::vector<std::uint8_t> cleaned =
        plaintext::testing::ReferenceNormalize(bytes, c.clean);
    return std::string(cleaned.begin(), cleaned.end());
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = c.skip; i + 1 < c.input.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(c.input[i]);
    const unsigned second = static_cast<unsigned char>(c.input[i + 1]);
    units.push_back(static_cast<std::uint16_t>(c.decode == Decode::kUtf16Be ? first << 8 | second
                                                                            : second << 8 | first));
  }
  std::string bytes;
  for (std::uint16_t unit : plaintext::testing::ReferenceNormalize(units, c.clean))
    PutUnit(bytes, unit, false);
  return bytes;
}

// Each child story of the dump ("child(#n)" with n its length in bytes) carries one run from
// position 0 to its last byte (or unit of `unitBytes` bytes), or no run list when it is empty.
void ExpectPositions(const std::string& dump, long unitBytes = 1) {
  std::size_t children = 0;
  for (std::size_t at = dump.find("child(#"); at != std::string::npos;
       at = dump.find("child(#", at + 1)) {
    ++children;
    const long length = std::stol(dump.substr(at + 7));
    const std::size_t lineEnd = dump.find('\n', at);
    const std::string line = dump.substr(at, lineEnd - at);
    if (length == 0) {
      EXPECT_EQ(line, "child(#0)");
    } else {
      const std::string run = "{runs{run(0," + std::to_string(length / unitBytes - 1) + "){";
      EXPECT_NE(line.find(run), std::string::npos) << line;
    }
  }
  EXPECT_GT(children, 0u);
}

// No story boundary falls inside a well-formed character: between the two halves of a
// surrogate pair, or inside a UTF-8 sequence of a lead byte and its continuation bytes.
void ExpectWholeCharacters(Decode decode, const std::vector<std::string>& stories) {
  for (std::size_t i = 0; i + 1 < stories.size(); ++i) {
    const std::string& before = stories[i];
    const std::string& after = stories[i + 1];
    if (before.empty() || after.empty()) continue;
    if (decode != Decode::kBytes) {
      ASSERT_GE(before.size(), 2u);
      ASSERT_GE(after.size(), 2u);
      const unsigned last = static_cast<unsigned char>(before[before.size() - 2]) |
                            static_cast<unsigned char>(before.back()) << 8;
      const unsigned first =
          static_cast<unsigned char>(after[0]) | static_cast<unsigned char>(after[1]) << 8;
      EXPECT_FALSE(last >= 0xD800 && last < 0xDC00 && first >= 0xDC00 && first < 0xE000)
          << "surrogate pair split after story " << i;
      continue;
    }
    const std::string edge = before.substr(before.size() - std::min<std::size_t>(3, before.size()));
    const std::string across = edge + after.substr(0, 3);
    for (std::size_t lead = 0; lead < edge.size(); ++lead) {
      const unsigned byte = static_cast<unsigned char>(across[lead]);
      const std::size_t length = byte >= 0xC2 && byte < 0xE0   ? 2
                                 : byte >= 0xE0 && byte < 0xF0 ? 3
                                 : byte >= 0xF0 && byte < 0xF5 ? 4
                                                               : 1;
      if (length == 1 || lead + length <= edge.size() || lead + length > across.size()) continue;
      bool wellFormed = true;
      for (std::size_t j = lead + 1; j < lead + length; ++j)
        wellFormed = wellFormed && (static_cast<unsigned char>(across[j]) & 0xC0) == 0x80;
      EXPECT_FALSE(wellFormed) << "UTF-8 sequence split after story " << i;
    }
  }
}

class HostileInput : public cvtest::ReaderTest {
 protected:
  // Imports the case and checks text, positions and memory; returns the outcome.
  ImportOutcome Check(const Case& c) {
    SCOPED_TRACE(c.name);
    ImportRequest request;
    request.input = c.input;
    request.textInDump = false;
    request.withOptions = static_cast<bool>(c.edit);
    request.editOptions = c.edit;
    request.positionsInUnits = c.positionsInUnits;
    request.maxCalls = static_cast<int>(4 * (c.input.size() / kSlice) + 8);
    cvstandin::ResetMemoryPeak();
    const unsigned long base = cvstandin::GetMemoryStats().liveBytes;
    const ImportOutcome outcome = cvtest::RunImport(reader, request);
    const unsigned long peak = cvstandin::GetMemoryStats().peakBytes - base;
    EXPECT_EQ(outcome.errorCode, 0);
    const std::string expected = Reference(c);
    EXPECT_EQ(outcome.text.size(), expected.size());
    EXPECT_TRUE(outcome.text == expected) << "joined stories differ from the whole cleaned input";
    ExpectPositions(outcome.dump, c.positionsInUnits ? 2 : 1);
    // Unicode text, read with or behind a mark.
    if (c.decode != Decode::kBytes || c.skip > 0) ExpectWholeCharacters(c.decode, outcome.stories);
    // No story outgrows its slice (a code-page slice extended while it ends inside a character
    // reaches twice a slice), and the reader holds about two stories at a time, whatever the
    // length of the input.
    std::size_t largest = kSlice;
    for (const std::string& story : outcome.stories) {
      EXPECT_LE(story.size(), 2 * kSlice);
      largest = std::max(largest, story.size());
    }
    EXPECT_LT(peak, 3 * largest + 65536) << "peak " << peak;
    EXPECT_EQ(LiveBlocks(), 0u);
    std::cout << "[ hostile  ] " << c.name << ": " << outcome.stories.size() << " stories, peak "
              << peak << " bytes\n";
    return outcome;
  }
};

Edit CharacterSet(const char* name) {
  return [=](CVPreferenceList* list) { cvtest::SetText(Nth(list, 0), name); };
}

TEST_F(HostileInput, TenMiBLinesWithoutLineEnds) {
  const std::vector<unsigned> wide = {0x4E2D, 'w',    'o',    'r',  'd',
                                      ' ',    0xD83D, 0xDE00, 0xE9, 0x3000};
  Case shiftJis = Bytes("shift_jis", Repeat("\x88\xA0\x81\x40\x83\x41\x93\xFA", kLong));
  shiftJis.clean.shiftJisSpaces = true;
  shiftJis.edit = CharacterSet("ShiftJIS");
  Case inUnits =
      Wide("utf16le_positions_in_units", Repeat(Utf16(wide, false), kLong, kLeMark), false);
  inUnits.positionsInUnits = true;
  const Case cases[] = {
      Bytes("utf8", Repeat("word \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 ", kLong, kUtf8Mark), 3),
      Wide("utf16le", Repeat(Utf16(wide, false), kLong, kLeMark), false),
      Wide("utf16be", Repeat(Utf16(wide, true), kLong, kBeMark), true),
      Bytes("code_page", Repeat("caf\xE9 na\xEFve ", kLong)),
      Bytes("code_page_high_bytes_only", Repeat("\xE9\xFF\x81", kLong)),
      shiftJis,
      inUnits,
  };
  for (const Case& c : cases) {
    const ImportOutcome outcome = Check(c);
    EXPECT_GE(outcome.stories.size(), kLong / (2 * kSlice)) << c.name;
  }
}

// Odd lengths, lone surrogates and broken UTF-8 sequences where a slice ends or begins.
TEST_F(HostileInput, BrokenCharactersAtSliceEdges) {
  // Units of the first slice of UTF-16 behind a mark: indices 0 to 262143.
  const std::size_t lastUnit = kSlice / 2 - 1;
  auto letters = [](std::size_t count) {
    std::vector<unsigned> units;
    for (std::size_t i = 0; i < count; ++i)
      units.push_back(i % 7 == 6 ? ' ' : 'a' + i % 26);
    return units;
  };
  std::vector<unsigned> highAtEnd = letters(lastUnit);
  highAtEnd.push_back(0xD800);  // the first slice's last unit, followed by no low surrogate
  highAtEnd.push_back('z');
  const std::vector<unsigned> tail = letters(1000);
  highAtEnd.insert(highAtEnd.end(), tail.begin(), tail.end());
  std::vector<unsigned> lowAtStart = letters(lastUnit + 1);
  lowAtStart.push_back(0xDC00);  // the second slice's first unit, after no high surrogate
  lowAtStart.insert(lowAtStart.end(), tail.begin(), tail.end());
  const std::vector<unsigned> onlyLow(kSlice, 0xDFFF);
  std::vector<unsigned> pairAtEnd = letters(lastUnit - 1);
  pairAtEnd.push_back(0xD83D);  // a whole pair as the first slice's last two units
  pairAtEnd.push_back(0xDE00);
  pairAtEnd.insert(pairAtEnd.end(), tail.begin(), tail.end());
  std::vector<unsigned> pairAcross = letters(lastUnit);
  pairAcross.push_back(0xD83D);
  pairAcross.push_back(0xDE00);
  pairAcross.insert(pairAcross.end(), tail.begin(), tail.end());

  // UTF-8 behind its mark: the first slice holds input bytes 3 to 524290.
  const std::string body = Repeat("text ", kSlice - 2);
  const std::string truncatedAtEnd =
      kUtf8Mark + body.substr(0, kSlice - 2) + "\xE4\xB8" + "after" + body.substr(0, 1000);
  const std::string sequenceAtEnd =
      kUtf8Mark + body.substr(0, kSlice - 4) + "\xF0\x9F\x98\x80" + body.substr(0, 1000);
  const std::string leadAtEnd = kUtf8Mark + body.substr(0, kSlice - 1) + "\xF0" + "\x9F\x98\x80";
  const std::string overlong =
      Repeat("\xC0\xAF\xE0\x80\xAF\xF8\x88\x80\x80\x80\xC1\xBF x", 3 * kSlice / 2, kUtf8Mark);
  const std::string continuations = Repeat("\x80\xBF\xA0", 3 * kSlice / 2, kUtf8Mark);

  const Case cases[] = {
      Wide("utf16le_odd_length", Repeat(Utf16(letters(999), false), 3 * kSlice / 2, kLeMark) + "x",
           false),
      Wide("utf16be_odd_length", Repeat(Utf16(letters(999), true), 3 * kSlice / 2, kBeMark) + "x",
           true),
      Wide("utf16_odd_byte_alone_in_last_slice", kLeMark + Utf16(letters(kSlice / 2), false) + "x",
           false),
      Wide("high_surrogate_ends_first_slice", kLeMark + Utf16(highAtEnd, false), false),
      Wide("high_surrogate_ends_first_slice_be", kBeMark + Utf16(highAtEnd, true), true),
      Wide("low_surrogate_starts_second_slice", kLeMark + Utf16(lowAtStart, false), false),
      Wide("surrogate_pair_ends_first_slice", kLeMark + Utf16(pairAtEnd, false), false),
      Wide("surrogate_pair_across_slices", kLeMark + Utf16(pairAcross, false), false),
      Wide("only_low_surrogates", kLeMark + Utf16(onlyLow, false), false),
      Bytes("utf8_truncated_sequence_at_slice_end", truncatedAtEnd, 3),
      Bytes("utf8_sequence_ends_slice", sequenceAtEnd, 3),
      Bytes("utf8_lead_byte_ends_slice", leadAtEnd, 3),
      Bytes("utf8_overlong_and_invalid", overlong, 3),
      Bytes("utf8_only_continuation_bytes", continuations, 3),
  };
  for (const Case& c : cases)
    Check(c);
}

// A mark of one encoding with the character set of another: the mark's bytes are skipped and
// the rest is read as the option says, so UTF-16 slices start at an odd offset of the input.
TEST_F(HostileInput, MarkAndCharacterSetDisagree) {
  auto choose = [](const char* characterSet, const char* platform) -> Edit {
    return [=](CVPreferenceList* list) {
      cvtest::SetText(Nth(list, 0), characterSet);
      cvtest::SetText(Nth(list, 1), platform);
    };
  };
  const std::vector<unsigned> units = {'w', 'i', 'd', 'e', 0x4E2D, ' ', 0xD83D, 0xDE00, 13, 10};
  Case utf16AfterUtf8Mark =
      Wide("utf16_after_utf8_mark", kUtf8Mark + Repeat(Utf16(units, false), 3 * kSlice / 2), false);
  utf16AfterUtf8Mark.skip = 3;
  utf16AfterUtf8Mark.edit = choose("Unicode UTF16", "PC");
  Case bigEndianWithoutMark =
      Wide("utf16be_without_mark", Repeat(Utf16(units, true), 3 * kSlice / 2), true);
  bigEndianWithoutMark.skip = 0;
  bigEndianWithoutMark.edit = choose("Unicode UTF16", "Macintosh");
  Case utf8AfterUtf16Mark = Bytes(
      "utf8_after_utf16_mark", Repeat("s\xC3\xBBr \xE4\xB8\xAD\r\n", 3 * kSlice / 2, kBeMark), 2);
  utf8AfterUtf16Mark.edit = choose("Unicode UTF8", "PC");
  for (const Case& c : {utf16AfterUtf8Mark, bigEndianWithoutMark, utf8AfterUtf16Mark}) {
    const ImportOutcome outcome = Check(c);
    EXPECT_GE(outcome.stories.size(), 2u) << c.name;
  }
}

TEST_F(HostileInput, OnlyControlCharactersOrNuls) {
  std::string controls;
  for (char c = 1; c < 32; ++c) {
    if (c != 9 && c != 10 && c != 13 && c != 28) controls += c;
  }
  const Case cases[] = {
      Bytes("only_dropped_controls", Repeat(controls, 3 * kSlice / 2)),
      Bytes("only_nuls", std::string(3 * kSlice / 2, '\0')),
      Wide("only_nul_units", kLeMark + std::string(3 * kSlice / 2, '\0'), false),
      Wide("only_control_units",
           kLeMark + Repeat(Utf16({1, 0x1F, 0x0B, 0x7F, 0x1C}, false), kSlice), false),
  };
  for (const Case& c : cases) {
    const ImportOutcome outcome = Check(c);
    EXPECT_GE(outcome.stories.size(), 2u) << c.name;
  }
}

// Spaces-to-tab counts at and beyond the ends of their range, set through the offered list.
TEST_F(HostileInput, ExtremeSpacesToTabCounts) {
  const std::string input = Repeat("a b  c   d    e\t \r\nword     end \r\n", 3 * kSlice / 2);
  for (int count : {0, -1, INT_MAX, INT_MIN}) {
    Case c = Bytes("spaces_to_tab", input);
    c.clean.spacesToTab = true;
    c.clean.spacesToTabCount = count;
    c.edit = [count](CVPreferenceList* list) {
      cvtest::SetBoolean(Member(list, 4, 0), true);
      cvtest::SetInteger(Member(list, 4, 1), count);
    };
    SCOPED_TRACE(count);
    Check(c);
  }
}

// A run of spaces or returns longer than a slice has no place to cut: each slice's part of it
// is cleaned as a run of its own, and no story grows beyond its slice.
TEST_F(HostileInput, RunsLongerThanASlice) {
  const struct {
    const char* name;
    char unit;
    Edit edit;
    const char* story;
  } cases[] = {
      {"spaces", ' ', [](CVPreferenceList* list) { cvtest::SetBoolean(Member(list, 4, 0), true); },
       "\t"},
      {"returns", '\r',
       [](CVPreferenceList* list) { cvtest::SetBoolean(Member(list, 3, 1), true); }, "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRequest request;
    request.input = std::string(3 * kSlice, c.unit);
    request.withOptions = true;
    request.editOptions = c.edit;
    request.textInDump = false;
    const ImportOutcome outcome = cvtest::RunImport(reader, request);
    EXPECT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(outcome.stories, std::vector<std::string>(3, c.story));
    ExpectPositions(outcome.dump);
  }
}

// The elements of a whole import with `list` (which may be null), each dumped.
std::vector<std::string> Deliver(CVReader* reader, const std::string& input,
                                 CVPreferenceList* list) {
  cvstandin::MemoryStream stream(input);
  reader->Init(&stream, list);
  std::vector<std::string> elements;
  while (Element* element = reader->GetNextElement()) {
    elements.push_back(cvtest::DumpElement(element));
    delete element;
  }
  elements.push_back("error " + std::to_string(CVErrorUtils::CVGetGlobalErrorCode()));
  reader->Reset();
  return elements;
}

// Lists the host built itself: an entry that is missing or of another kind than offered leaves
// its option at the initial value, so each list imports as the offered list with just the
// entries it holds in their proper kind.
TEST_F(HostileInput, PreferenceListsWithMissingOrMistypedEntries) {
  const std::string input = Repeat("one\rtwo\r\rthree   spaces\x81\x40\x81\x40wide\r\n", 2000);
  auto enumeration = [](unsigned id, const char* text) {
    auto* preference = new CVEnumPreference(CCVString("", kCVWritingScriptDefault), id, 0, nullptr,
                                            kCVLocaleDefault);
    cvtest::SetText(preference, text);
    return preference;
  };
  auto group = [](unsigned id, std::vector<CVPreference*> members) {
    auto* list = cvstandin::NewGroupList();
    for (CVPreference* member : members)
      list->Add(member);
    auto* preference = new CVGroupPreference(id);
    preference->SetConstituentPreferenceList(list);
    return preference;
  };
  using Build = std::function<void(CVPreferenceList*)>;
  const struct {
    const char* name;
    Build build;  // the host's own list
    Edit same;    // the offered list edited to mean the same
  } cases[] = {
      {"empty list", [](CVPreferenceList*) {}, [](CVPreferenceList*) {}},
      // The reader takes a group at positions 3 and 4 from the position alone, as it takes every
      // preference: a host that puts something else there breaks the interface.
      {"every entry but the groups of another kind",
       [&](CVPreferenceList* list) {
         list->Add(new CVIntegerPreference(3, 1000));
         list->Add(new CVBooleanPreference(1, 2000));
         list->Add(new CVIntegerPreference(1, 3000));
         list->Add(group(5000, {}));
         list->Add(group(6000, {}));
         list->Add(enumeration(3000, "7"));
         list->Add(new CVBooleanPreference(1, 6700));
       },
       [](CVPreferenceList*) {}},
      {"groups with members of another kind",
       [&](CVPreferenceList* list) {
         list->Add(enumeration(1000, "ShiftJIS"));
         list->Add(enumeration(2000, "MACTEL"));
         list->Add(enumeration(3000, "English: UK"));
         list->Add(group(5000, {enumeration(5100, "1"), new CVBooleanPreference(1, 5200),
                                enumeration(5300, "0")}));
         list->Add(group(6000, {enumeration(6100, "1"), new CVIntegerPreference(2, 6200)}));
       },
       [](CVPreferenceList* list) {
         cvtest::SetText(Nth(list, 0), "ShiftJIS");
         cvtest::SetText(Nth(list, 1), "MACTEL");
         cvtest::SetBoolean(Member(list, 3, 1), true);
       }},
      {"groups missing members",
       [&](CVPreferenceList* list) {
         list->Add(enumeration(1000, "ANSI"));
         list->Add(enumeration(2000, "PC"));
         list->Add(enumeration(3000, "English: USA"));
         list->Add(group(5000, {new CVBooleanPreference(1, 5100)}));
         list->Add(group(6000, {}));
       },
       [](CVPreferenceList* list) { cvtest::SetBoolean(Member(list, 3, 0), true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cvstandin::MemoryStream stream(input);
    CVPreferenceList offered;
    reader->GetImportPrefs(&stream, &offered);
    c.same(&offered);
    const std::vector<std::string> expected = Deliver(reader, input, &offered);
    ASSERT_EQ(expected.back(), "error 0");

    CVPreferenceList own;
    c.build(&own);
    EXPECT_EQ(Deliver(reader, input, &own), expected);
  }
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
