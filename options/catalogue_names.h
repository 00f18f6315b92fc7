// The character set catalogue's constant tables that the module and cvhost share: the 47 names
// with their indices, and the writing script and code page of each index. Header-only, so that
// the tool (charset names, --charset) reads the same table without linking the module's code;
// the lookups that need the framework are in options/catalogue.h.
#ifndef CORVANE_OPTIONS_CATALOGUE_NAMES_H_
#define CORVANE_OPTIONS_CATALOGUE_NAMES_H_

#include "base/import_options.h"

namespace plaintext {

inline constexpr int kCharacterSetCount = 46;

struct CatalogueName {
  const char* name;
  int index;
};
inline constexpr int kCatalogueNameCount = 47;

// In the order of comparison, which is not the order of the indices.
inline constexpr CatalogueName kCatalogueNames[kCatalogueNameCount] = {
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

struct ScriptAndCodePage {
  int writingScript;
  int codePage;
};

// Writing script and code page by catalogue index.
inline constexpr ScriptAndCodePage kScriptAndCodePage[kCharacterSetCount] = {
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

// The writing script and code page of catalogue index `index`; (0, 54) outside 0 to 45.
constexpr ScriptAndCodePage ScriptAndCodePageForCharacterSet(int index) {
  const auto slot = static_cast<unsigned>(index);
  if (slot >= static_cast<unsigned>(kCharacterSetCount)) return {0, 54};
  return kScriptAndCodePage[slot];
}

}  // namespace plaintext

#endif  // CORVANE_OPTIONS_CATALOGUE_NAMES_H_
