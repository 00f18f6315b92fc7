// The character set catalogue's three constant tables and their lookups.
#include "options/catalogue.h"

#include "host/strings.h"

namespace plaintext {

// In the order of comparison, which is not the order of the indices.
const CatalogueName kCatalogueNames[kCatalogueNameCount] = {
    {"ANSI", 0},
    {"ASCII", 20},
    {"Unicode UTF8", kCharacterSetUtf8},
    {"Unicode UTF16", kCharacterSetUtf16},
    {"ShiftJis", kCharacterSetShiftJis},
    {"ShiftJIS", kCharacterSetShiftJis},
    {"Recommend:ShiftJIS 83pv", 4},
    {"ShiftJIS 90pv", 5},
    {"ShiftJIS 90ms", 6},
    {"GB2312", 7},
    {"GB18030", 8},
    {"Chinese Big 5", 9},
    {"Macintosh CE", 10},
    {"Windows CE", 11},
    {"Macintosh Cyrillic", 14},
    {"Macintosh Greek", 15},
    {"Macintosh Turkish", 13},
    {"Windows Cyrillic", 16},
    {"Windows EE", 17},
    {"Windows Greek", 18},
    {"Windows Turkish", 12},
    {"Dos Latin 2", 22},
    {"Windows Baltic", 19},
    {"KSC5601", 21},
    {"Macintosh Roman", 23},
    {"Macintosh Croatian", 24},
    {"Windows Croatian", 25},
    {"Macintosh Icelandic", 26},
    {"Windows Icelandic", 27},
    {"Macintosh Romanian", 28},
    {"Windows Romanian", 29},
    {"Koi8 Russian", 30},
    {"Koi8 Ukrainian", 31},
    {"Macintosh Greek SharedCaps", 32},
    {"Central European CP852", 33},
    {"Cyrillic CP855", 34},
    {"Central European ISO-8859-2", 35},
    {"Cyrillic ISO-8859-5", 36},
    {"Greek ISO-8859-7", 37},
    {"Turkish ISO-8859-9", 38},
    {"Macintosh Ukrainian", 39},
    {"MacintoshArabic", 40},
    {"WindowsArabic", 42},
    {"csASMOArabic", 44},
    {"ASMOTransp", 45},
    {"MacintoshHebrew", 41},
    {"WindowsHebrew", 43},
};

namespace {

// Writing script and code page by catalogue index.
constexpr ScriptAndCodePage kScriptAndCodePage[kCharacterSetCount] = {
    {0, 27},   // 0 ANSI
    {0, 54},   // 1 Unicode UTF16
    {0, 54},   // 2 Unicode UTF8
    {1, 31},   // 3 ShiftJis
    {33, 31},  // 4 Recommend:ShiftJIS 83pv
    {34, 32},  // 5 ShiftJIS 90pv
    {35, 33},  // 6 ShiftJIS 90ms
    {25, 37},  // 7 GB2312
    {38, 36},  // 8 GB18030
    {2, 34},   // 9 Chinese Big 5
    {29, 0},   // 10 Macintosh CE
    {29, 1},   // 11 Windows CE
    {36, 10},  // 12 Windows Turkish
    {36, 9},   // 13 Macintosh Turkish
    {7, 5},    // 14 Macintosh Cyrillic
    {6, 7},    // 15 Macintosh Greek
    {7, 6},    // 16 Windows Cyrillic
    {29, 3},   // 17 Windows EE
    {6, 8},    // 18 Windows Greek
    {37, 12},  // 19 Windows Baltic
    {0, 28},   // 20 ASCII
    {3, 40},   // 21 KSC5601
    {29, 4},   // 22 Dos Latin 2
    {0, 13},   // 23 Macintosh Roman
    {49, 15},  // 24 Macintosh Croatian
    {32, 16},  // 25 Windows Croatian
    {32, 17},  // 26 Macintosh Icelandic
    {48, 18},  // 27 Windows Icelandic
    {50, 19},  // 28 Macintosh Romanian
    {50, 20},  // 29 Windows Romanian
    {51, 21},  // 30 Koi8 Russian
    {51, 22},  // 31 Koi8 Ukrainian
    {6, 23},   // 32 Macintosh Greek SharedCaps
    {29, 25},  // 33 Central European CP852
    {7, 26},   // 34 Cyrillic CP855
    {29, 56},  // 35 Central European ISO-8859-2
    {7, 57},   // 36 Cyrillic ISO-8859-5
    {6, 58},   // 37 Greek ISO-8859-7
    {36, 59},  // 38 Turkish ISO-8859-9
    {51, 60},  // 39 Macintosh Ukrainian
    {4, 45},   // 40 MacintoshArabic
    {5, 43},   // 41 MacintoshHebrew
    {4, 46},   // 42 WindowsArabic
    {5, 44},   // 43 WindowsHebrew
    {4, 54},   // 44 csASMOArabic
    {4, 54},   // 45 ASMOTransp
};

constexpr ScriptAndCodePage kOutsideCatalogue = {0, 54};

}  // namespace

int CharacterSetIndexForName(const CCVString& name) {
  for (const CatalogueName& entry : kCatalogueNames) {
    if (name == entry.name) return entry.index;
  }
  return 0;
}

ScriptAndCodePage ScriptAndCodePageForCharacterSet(int index) {
  const auto slot = static_cast<unsigned>(index);
  if (slot >= static_cast<unsigned>(kCharacterSetCount)) return kOutsideCatalogue;
  return kScriptAndCodePage[slot];
}

CodePageForm CodePageFormForCharacterSet(int index) {
  switch (index) {
    case kCharacterSetShiftJis:
    case 4:  // ShiftJIS 83pv
    case 5:  // ShiftJIS 90pv
    case 6:  // ShiftJIS 90ms
      return CodePageForm::kShiftJis;
    case 7:   // GB2312
    case 9:   // Chinese Big 5
    case 21:  // KSC5601
      return CodePageForm::kDoubleByte;
    case 8:
      return CodePageForm::kGb18030;
    default:
      return CodePageForm::kSingleByte;
  }
}

std::optional<int> DictionaryLanguageForOption(std::int32_t option) {
  const auto value = static_cast<std::uint32_t>(option);
  if (value > 57) return std::nullopt;  // also -1, no dictionary chosen
  if (value == 0) return 45;
  if (value <= 45) return static_cast<int>(value) - 1;
  switch (value) {
    case 47:
      return 48;
    case 48:
      return 49;
    case 49:
      return 47;
    default:  // 46 and 50 to 57 map to themselves
      return static_cast<int>(value);
  }
}

}  // namespace plaintext
