// The character set catalogue as one table: a row per catalogue index with its names (and
// their places in the order of comparison), the writing script and code page of its runs, how
// its bytes form characters, how a host decodes its text and the usual names of it elsewhere.
// The module reads the names, scripts, code pages and forms; cvhost, which loads the module and
// never links it, reads the whole row (names that --charset accepts, the converter of its text
// output, `cvhost charsets`). Header-only and standard-library only for that reason; the
// lookups that need the framework are in options/catalogue.h.
#ifndef CORVANE_OPTIONS_CATALOGUE_NAMES_H_
#define CORVANE_OPTIONS_CATALOGUE_NAMES_H_

#include "base/import_options.h"
#include "text/code_page_characters.h"

namespace plaintext {

inline constexpr int kCharacterSetCount = 46;
inline constexpr int kCatalogueNameCount = 47;

// How a host turns the entry's code-page text into Unicode: the converters that know the
// character set, under their own names. cvhost decodes a multi-byte set with its own table when
// it has one, and tries iconv, then ICU, then the byte table; on Windows the byte table, then
// the system's code pages (whose Macintosh, KOI8-U and ISO 8859-7 tables are older ones). All
// null and 0: no converter knows it, and `none` says why. The module decodes nothing and reads
// none of this.
struct TextConversion {
  const char* table = nullptr;  // a byte table built from Perl's Encode module (by its name)
  // A multi-byte table of cvhost's, by the name its source gives the set
  // (tools/cvhost/decode/make_multibyte_tables.pl).
  const char* multiByteTable = nullptr;
  const char* iconv = nullptr;  // the C library's iconv name
  const char* icu = nullptr;    // ICU's converter name
  int windowsCodePage = 0;      // the Windows code page that decodes it there
  bool utf8 = false;            // the text is UTF-8 (code page 54 in 8-bit text)
  bool c1Controls = false;      // it has the C1 controls (ISO 8859 at 80 to 9F, GB18030)
  const char* none = nullptr;   // why nothing decodes it

  // The same with a byte table as well.
  constexpr TextConversion WithTable(const char* name) const {
    TextConversion with = *this;
    with.table = name;
    return with;
  }
  // The same with a multi-byte table as well.
  constexpr TextConversion WithMultiByteTable(const char* name) const {
    TextConversion with = *this;
    with.multiByteTable = name;
    return with;
  }
};

struct CatalogueRowName {
  const char* name = nullptr;
  int position = 0;  // 1-based place in the order of comparison
};

struct CatalogueRow {
  CatalogueRowName names[2];  // the second only for index 3 ("ShiftJis", "ShiftJIS")
  int writingScript;
  int codePage;
  CodePageForm form;
  TextConversion conversion;
  const char* aliases;  // the usual names elsewhere, separated by spaces, or ""
};

// Shorthands for the conversion column.
constexpr TextConversion Converters(const char* iconv, const char* icu, int windows) {
  return {.iconv = iconv, .icu = icu, .windowsCodePage = windows};
}
constexpr TextConversion Iso8859(const char* name, int windows) {
  return {.iconv = name, .icu = name, .windowsCodePage = windows, .c1Controls = true};
}
constexpr TextConversion ByteTable(const char* name) {
  return {.table = name};
}

// By catalogue index.
inline constexpr CatalogueRow kCatalogue[kCharacterSetCount] = {
    {{{"ANSI", 1}},
     0,
     27,
     CodePageForm::kSingleByte,
     Converters("CP1252", "windows-1252", 1252),
     "cp1252 windows-1252"},
    {{{"Unicode UTF16", 4}}, 0, 54, CodePageForm::kSingleByte, {.utf8 = true}, ""},
    {{{"Unicode UTF8", 3}}, 0, 54, CodePageForm::kSingleByte, {.utf8 = true}, "utf-8 utf8"},
    // Windows' Shift-JIS. The C library's Shift-JIS reads 5C and 7E as JIS X 0201's yen sign
    // and overline.
    {{{"ShiftJis", 5}, {"ShiftJIS", 6}},
     1,
     31,
     CodePageForm::kShiftJis,
     Converters(nullptr, "Shift_JIS", 932).WithMultiByteTable("cp932"),
     "shift_jis sjis"},
    // The Macintosh's Shift-JIS, with Apple's extensions.
    {{{"Recommend:ShiftJIS 83pv", 7}},
     33,
     31,
     CodePageForm::kShiftJis,
     Converters(nullptr, "Shift_JIS", 932).WithMultiByteTable("MacJapanese"),
     ""},
    // The 1990 JIS X 0208 Shift-JIS of the Macintosh, with Apple's extensions (no system
    // converter has them).
    {{{"ShiftJIS 90pv", 8}},
     34,
     32,
     CodePageForm::kShiftJis,
     Converters(nullptr, "Shift_JIS", 932).WithMultiByteTable("MacJapanese"),
     ""},
    {{{"ShiftJIS 90ms", 9}},
     35,
     33,
     CodePageForm::kShiftJis,
     Converters("CP932", "windows-31j", 932).WithMultiByteTable("cp932"),
     "cp932 windows-31j"},
    // GB2312 as EUC-CN: a byte that begins no GB2312 character is ill-formed (GBK, code page
    // 936, is a name of its own in cvhost).
    {{{"GB2312", 10}},
     25,
     37,
     CodePageForm::kDoubleByte,
     Converters("EUC-CN", nullptr, 20936).WithMultiByteTable("euc-cn"),
     "euc-cn"},
    // Its four-byte characters cover all of Unicode, the C1 controls too.
    {{{"GB18030", 11}},
     38,
     36,
     CodePageForm::kGb18030,
     TextConversion{
         .iconv = "GB18030", .icu = "gb18030", .windowsCodePage = 54936, .c1Controls = true}
         .WithMultiByteTable("gb18030"),
     "gb18030"},
    // Big 5 as code page 950.
    {{{"Chinese Big 5", 12}},
     2,
     34,
     CodePageForm::kDoubleByte,
     Converters("CP950", "Big5", 950).WithMultiByteTable("cp950"),
     "big5 cp950"},
    {{{"Macintosh CE", 13}},
     29,
     0,
     CodePageForm::kSingleByte,
     Converters("MAC-CENTRALEUROPE", "x-mac-centraleurroman", 10029)
         .WithTable("MacCentralEurRoman"),
     "mac-centraleurope"},
    {{{"Windows CE", 14}},
     29,
     1,
     CodePageForm::kSingleByte,
     Converters("CP1250", "windows-1250", 1250),
     "cp1250 windows-1250"},
    {{{"Windows Turkish", 21}},
     36,
     10,
     CodePageForm::kSingleByte,
     Converters("CP1254", "windows-1254", 1254),
     "cp1254 windows-1254"},
    {{{"Macintosh Turkish", 17}},
     36,
     9,
     CodePageForm::kSingleByte,
     Converters(nullptr, "x-mac-turkish", 10081).WithTable("MacTurkish"),
     "macturkish"},
    // The C library's Macintosh Cyrillic predates the euro at FF.
    {{{"Macintosh Cyrillic", 15}},
     7,
     5,
     CodePageForm::kSingleByte,
     Converters(nullptr, "x-mac-cyrillic", 10007).WithTable("MacCyrillic"),
     "maccyrillic"},
    {{{"Macintosh Greek", 16}},
     6,
     7,
     CodePageForm::kSingleByte,
     Converters(nullptr, "x-mac-greek", 10006).WithTable("MacGreek"),
     "macgreek"},
    {{{"Windows Cyrillic", 18}},
     7,
     6,
     CodePageForm::kSingleByte,
     Converters("CP1251", "windows-1251", 1251),
     "cp1251 windows-1251"},
    {{{"Windows EE", 19}},
     29,
     3,
     CodePageForm::kSingleByte,
     Converters("CP1250", "windows-1250", 1250),
     ""},
    {{{"Windows Greek", 20}},
     6,
     8,
     CodePageForm::kSingleByte,
     Converters("CP1253", "windows-1253", 1253),
     "cp1253 windows-1253"},
    {{{"Windows Baltic", 23}},
     37,
     12,
     CodePageForm::kSingleByte,
     Converters("CP1257", "windows-1257", 1257),
     "cp1257 windows-1257"},
    {{{"ASCII", 2}},
     0,
     28,
     CodePageForm::kSingleByte,
     Converters("ASCII", "US-ASCII", 20127),
     "us-ascii"},
    {{{"KSC5601", 24}},
     3,
     40,
     CodePageForm::kDoubleByte,
     Converters("CP949", "windows-949", 949).WithMultiByteTable("cp949"),
     "euc-kr cp949"},
    {{{"Dos Latin 2", 22}},
     29,
     4,
     CodePageForm::kSingleByte,
     Converters("CP852", "ibm-852", 852),
     ""},
    // The C library's Macintosh Roman predates the Apple logo at F0 and U+2206 at C6.
    {{{"Macintosh Roman", 25}},
     0,
     13,
     CodePageForm::kSingleByte,
     Converters(nullptr, "macintosh", 10000).WithTable("MacRoman"),
     "macintosh macroman"},
    {{{"Macintosh Croatian", 26}},
     49,
     15,
     CodePageForm::kSingleByte,
     ByteTable("MacCroatian"),
     "maccroatian"},
    {{{"Windows Croatian", 27}},
     32,
     16,
     CodePageForm::kSingleByte,
     Converters("CP1250", "windows-1250", 1250),
     ""},
    // The C library's Macintosh Icelandic is an older table; ICU has none.
    {{{"Macintosh Icelandic", 28}},
     32,
     17,
     CodePageForm::kSingleByte,
     ByteTable("MacIcelandic"),
     "macicelandic"},
    {{{"Windows Icelandic", 29}},
     48,
     18,
     CodePageForm::kSingleByte,
     Converters("CP1252", "windows-1252", 1252),
     ""},
    {{{"Macintosh Romanian", 30}},
     50,
     19,
     CodePageForm::kSingleByte,
     ByteTable("MacRomanian"),
     "macromanian"},
    {{{"Windows Romanian", 31}},
     50,
     20,
     CodePageForm::kSingleByte,
     Converters("CP1250", "windows-1250", 1250),
     ""},
    {{{"Koi8 Russian", 32}},
     51,
     21,
     CodePageForm::kSingleByte,
     Converters("KOI8-R", "KOI8-R", 20866),
     "koi8-r"},
    {{{"Koi8 Ukrainian", 33}},
     51,
     22,
     CodePageForm::kSingleByte,
     Converters("KOI8-U", "KOI8-U", 21866).WithTable("koi8-u"),
     "koi8-u"},
    {{{"Macintosh Greek SharedCaps", 34}},
     6,
     23,
     CodePageForm::kSingleByte,
     {.none = "no published table says which character each of its bytes stands for"},
     ""},
    {{{"Central European CP852", 35}},
     29,
     25,
     CodePageForm::kSingleByte,
     Converters("CP852", "ibm-852", 852),
     "cp852 ibm852"},
    {{{"Cyrillic CP855", 36}},
     7,
     26,
     CodePageForm::kSingleByte,
     Converters("CP855", "ibm-855", 855),
     "cp855 ibm855"},
    {{{"Central European ISO-8859-2", 37}},
     29,
     56,
     CodePageForm::kSingleByte,
     Iso8859("ISO-8859-2", 28592),
     "iso-8859-2 latin2"},
    {{{"Cyrillic ISO-8859-5", 38}},
     7,
     57,
     CodePageForm::kSingleByte,
     Iso8859("ISO-8859-5", 28595),
     "iso-8859-5"},
    {{{"Greek ISO-8859-7", 39}},
     6,
     58,
     CodePageForm::kSingleByte,
     Iso8859("ISO-8859-7", 28597).WithTable("iso-8859-7"),
     "iso-8859-7"},
    {{{"Turkish ISO-8859-9", 40}},
     36,
     59,
     CodePageForm::kSingleByte,
     Iso8859("ISO-8859-9", 28599),
     "iso-8859-9 latin5"},
    // Apple's Cyrillic table has covered Ukrainian (A2, B6) since it took the euro at FF; Perl's
    // Ukrainian table maps no byte alone.
    {{{"Macintosh Ukrainian", 41}},
     51,
     60,
     CodePageForm::kSingleByte,
     Converters(nullptr, "x-MacUkraine", 10017).WithTable("MacCyrillic"),
     "macukrainian"},
    {{{"MacintoshArabic", 42}},
     4,
     45,
     CodePageForm::kSingleByte,
     ByteTable("MacArabic"),
     "macarabic"},
    {{{"MacintoshHebrew", 46}},
     5,
     43,
     CodePageForm::kSingleByte,
     ByteTable("MacHebrew"),
     "machebrew"},
    {{{"WindowsArabic", 43}},
     4,
     46,
     CodePageForm::kSingleByte,
     Converters("CP1256", "windows-1256", 1256),
     "cp1256 windows-1256"},
    {{{"WindowsHebrew", 47}},
     5,
     44,
     CodePageForm::kSingleByte,
     Converters("CP1255", "windows-1255", 1255),
     "cp1255 windows-1255"},
    // ASMO 708, the Arabic of ISO 8859-6; its runs say code page 54, which only the name tells
    // apart from Unicode.
    {{{"csASMOArabic", 44}},
     4,
     54,
     CodePageForm::kSingleByte,
     Iso8859("ISO-8859-6", 28596),
     "asmo-708"},
    // Transparent ASMO, the Arabic DOS code page 720.
    {{{"ASMOTransp", 45}},
     4,
     54,
     CodePageForm::kSingleByte,
     Converters(nullptr, "ibm-720", 720),
     "cp720"},
};

struct CatalogueName {
  const char* name;
  int index;
};

// The names in the order of comparison, which is not the order of the indices; made from the
// rows' positions.
constexpr auto MakeCatalogueNames() {
  struct Names {
    CatalogueName names[kCatalogueNameCount];
  } out{};
  for (int index = 0; index < kCharacterSetCount; ++index) {
    for (const CatalogueRowName& name : kCatalogue[index].names) {
      if (name.name == nullptr) continue;
      if (name.position < 1 || name.position > kCatalogueNameCount ||
          out.names[name.position - 1].name != nullptr) {
        throw "each position in the order of comparison belongs to one name";
      }
      out.names[name.position - 1] = {name.name, index};
    }
  }
  for (const CatalogueName& name : out.names) {
    if (name.name == nullptr) throw "every position in the order of comparison has a name";
  }
  return out;
}
inline constexpr auto kCatalogueNameTable = MakeCatalogueNames();
inline constexpr const CatalogueName (&kCatalogueNames)[kCatalogueNameCount] =
    kCatalogueNameTable.names;

struct ScriptAndCodePage {
  int writingScript;
  int codePage;
};

// The writing script and code page of catalogue index `index`; (0, 54) outside 0 to 45.
constexpr ScriptAndCodePage ScriptAndCodePageForCharacterSet(int index) {
  const auto slot = static_cast<unsigned>(index);
  if (slot >= static_cast<unsigned>(kCharacterSetCount)) return {0, 54};
  return {kCatalogue[slot].writingScript, kCatalogue[slot].codePage};
}

}  // namespace plaintext

#endif  // CORVANE_OPTIONS_CATALOGUE_NAMES_H_
