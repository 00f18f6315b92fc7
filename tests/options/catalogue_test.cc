// Tests of the character set catalogue: names to indices, indices to writing script and code
// page, and dictionary-language options to dictionary languages.
#include "options/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/strings.h"

namespace plaintext {
namespace {

// Checks the character set catalogue against a hand-written table, where each row pairs a name
// with the index, writing script and code page it must give. The tests go from name to index and
// from index to the script and code page pair, then try input the catalogue doesn't hold. Two
// further tests cover how an index's bytes form characters and how a dictionary option becomes a
// language. Row order matters, because rows are compared by position with kCatalogueNames.
struct Entry {
  const char* name;
  int index;
  int writingScript;
  int codePage;
};

// Every name, in the order of comparison.
const std::vector<Entry> kEntries = {
    {"ANSI", 0, 0, 27},
    {"ASCII", 20, 0, 28},
    {"Unicode UTF8", 2, 0, 54},
    {"Unicode UTF16", 1, 0, 54},
    {"ShiftJis", 3, 1, 31},
    {"ShiftJIS", 3, 1, 31},
    {"Recommend:ShiftJIS 83pv", 4, 33, 31},
    {"ShiftJIS 90pv", 5, 34, 32},
    {"ShiftJIS 90ms", 6, 35, 33},
    {"GB2312", 7, 25, 37},
    {"GB18030", 8, 38, 36},
    {"Chinese Big 5", 9, 2, 34},
    {"Macintosh CE", 10, 29, 0},
    {"Windows CE", 11, 29, 1},
    {"Macintosh Cyrillic", 14, 7, 5},
    {"Macintosh Greek", 15, 6, 7},
    {"Macintosh Turkish", 13, 36, 9},
    {"Windows Cyrillic", 16, 7, 6},
    {"Windows EE", 17, 29, 3},
    {"Windows Greek", 18, 6, 8},
    {"Windows Turkish", 12, 36, 10},
    {"Dos Latin 2", 22, 29, 4},
    {"Windows Baltic", 19, 37, 12},
    {"KSC5601", 21, 3, 40},
    {"Macintosh Roman", 23, 0, 13},
    {"Macintosh Croatian", 24, 49, 15},
    {"Windows Croatian", 25, 32, 16},
    {"Macintosh Icelandic", 26, 32, 17},
    {"Windows Icelandic", 27, 48, 18},
    {"Macintosh Romanian", 28, 50, 19},
    {"Windows Romanian", 29, 50, 20},
    {"Koi8 Russian", 30, 51, 21},
    {"Koi8 Ukrainian", 31, 51, 22},
    {"Macintosh Greek SharedCaps", 32, 6, 23},
    {"Central European CP852", 33, 29, 25},
    {"Cyrillic CP855", 34, 7, 26},
    {"Central European ISO-8859-2", 35, 29, 56},
    {"Cyrillic ISO-8859-5", 36, 7, 57},
    {"Greek ISO-8859-7", 37, 6, 58},
    {"Turkish ISO-8859-9", 38, 36, 59},
    {"Macintosh Ukrainian", 39, 51, 60},
    {"MacintoshArabic", 40, 4, 45},
    {"WindowsArabic", 42, 4, 46},
    {"csASMOArabic", 44, 4, 54},
    {"ASMOTransp", 45, 4, 54},
    {"MacintoshHebrew", 41, 5, 43},
    {"WindowsHebrew", 43, 5, 44},
};

// Wraps a plain literal in the string class the lookup takes. A result of 0 is ambiguous: it is
// the index of "ANSI" and also what an unmatched name gives.
int IndexFor(const char* text) {
  return CharacterSetIndexForName(CCVString(text, kCVWritingScriptRoman));
}

TEST(CatalogueTest, EveryNameGivesItsIndexScriptAndCodePage) {
  // Stops the test on a size mismatch, since the loop uses one index for both tables and could
  // otherwise read past the end of kCatalogueNames.
  ASSERT_EQ(kEntries.size(), static_cast<std::size_t>(kCatalogueNameCount));
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    const Entry& entry = kEntries[i];
    SCOPED_TRACE(entry.name);
    EXPECT_STREQ(kCatalogueNames[i].name, entry.name);
    EXPECT_EQ(kCatalogueNames[i].index, entry.index);
    // The lookup goes by text, so both spellings "ShiftJis" and "ShiftJIS" must arrive at 3 from
    // their separate rows.
    EXPECT_EQ(IndexFor(entry.name), entry.index);
    const ScriptAndCodePage pair = ScriptAndCodePageForCharacterSet(entry.index);
    EXPECT_EQ(pair.writingScript, entry.writingScript);
    EXPECT_EQ(pair.codePage, entry.codePage);
  }
}

TEST(CatalogueTest, NamesMustMatchExactly) {
  EXPECT_EQ(IndexFor(""), 0);
  // "Unicode" is a value the offered list shows, yet it is no catalogue name, so choosing it gives
  // 0.
  EXPECT_EQ(IndexFor("Unicode"), 0);
  // Covers changed case, stray spaces, a trailing newline, and beginnings of real names: "ShiftJIS
  // 90" must not settle for "ShiftJIS 90pv" or "ShiftJIS 90ms".
  const std::vector<const char*> nearMisses = {
      "shiftjis",      "SHIFTJIS", "ShiftJIS ",       " ShiftJIS", "ShiftJIS 90",
      "Unicode UTF-8", "ascii",    "WindowsHebrew\n", "Macintosh", "Windows Greek SharedCaps"};
  for (const char* name : nearMisses)
    EXPECT_EQ(IndexFor(name), 0) << name;
  // The string's own writing script plays no part.
  EXPECT_EQ(CharacterSetIndexForName(CCVString("ShiftJIS 90ms", kCVWritingScriptJapanese)), 6);
}

TEST(CatalogueTest, IndicesOutsideTheCatalogueGiveUnicodeCodePage) {
  // The highest index in the table is 45, so 46 is the first one past it; the integer limits catch
  // a range check that handles only one side.
  for (int index :
       {-1, 46, 47, 1000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    const ScriptAndCodePage pair = ScriptAndCodePageForCharacterSet(index);
    EXPECT_EQ(pair.writingScript, 0) << index;
    EXPECT_EQ(pair.codePage, 54) << index;
  }
}

// How the bytes of each set form characters, as the slice reader needs to know them: the four
// Shift-JIS entries, the double-byte GB2312, Big 5 and KSC5601, GB18030, and single bytes for
// the rest (and outside the catalogue).
TEST(CatalogueTest, EveryIndexHasTheCharacterFormOfItsSet) {
  // Only multi-byte sets are listed. An index absent here is expected to be kSingleByte, and that
  // includes the Unicode entries 1 and 2.
  const std::map<int, CodePageForm> multiByte = {
      {3, CodePageForm::kShiftJis},   {4, CodePageForm::kShiftJis},   {5, CodePageForm::kShiftJis},
      {6, CodePageForm::kShiftJis},   {7, CodePageForm::kDoubleByte}, {8, CodePageForm::kGb18030},
      {9, CodePageForm::kDoubleByte}, {21, CodePageForm::kDoubleByte}};
  // Runs from one below the first index up to kCharacterSetCount itself, so both edges are tested.
  for (int index = -1; index <= kCharacterSetCount; ++index) {
    auto found = multiByte.find(index);
    EXPECT_EQ(CodePageFormForCharacterSet(index),
              found == multiByte.end() ? CodePageForm::kSingleByte : found->second)
        << index;
  }
}

TEST(CatalogueTest, DictionaryLanguageForEveryBoundary) {
  // Options 1 to 45 map to one less, so 30 gives 29, while 0 gives 45. From 46 on the number stays
  // the same, except that 47, 48 and 49 give 48, 49 and 47. Negative options and those from 58 up
  // give no language, which nullopt keeps distinct from language 0.
  const std::vector<std::pair<std::int32_t, std::optional<int>>> cases = {
      {std::numeric_limits<std::int32_t>::min(), std::nullopt},
      {-2, std::nullopt},
      {-1, std::nullopt},
      {0, 45},
      {1, 0},
      {2, 1},
      {30, 29},
      {45, 44},
      {46, 46},
      {47, 48},
      {48, 49},
      {49, 47},
      {50, 50},
      {53, 53},
      {57, 57},
      {58, std::nullopt},
      {59, std::nullopt},
      {1000, std::nullopt},
      {std::numeric_limits<std::int32_t>::max(), std::nullopt},
  };
  for (const auto& [option, expected] : cases) {
    EXPECT_EQ(DictionaryLanguageForOption(option), expected) << option;
  }
}

}  // namespace
}  // namespace plaintext
