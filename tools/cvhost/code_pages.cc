#include "tools/cvhost/code_pages.h"

namespace cvhost {
namespace {

// Code page 54 (Unicode) in 8-bit text is UTF-8 and needs no converter; the text decoder
// handles it. Entries without any converter name are known code pages that neither ICU nor
// the C library can decode here.
constexpr CodePage kCodePages[] = {
    {0, "Macintosh CE", "x-mac-centraleurroman", "MAC-CENTRALEUROPE", false},
    {1, "Windows CE", "windows-1250", "CP1250", false},
    {3, "Windows EE", "windows-1250", "CP1250", false},
    {4, "Dos Latin 2", "ibm-852", "CP852", false},
    {5, "Macintosh Cyrillic", "x-mac-cyrillic", "MAC-CYRILLIC", false},
    {6, "Windows Cyrillic", "windows-1251", "CP1251", false},
    {7, "Macintosh Greek", "x-mac-greek", nullptr, false},
    {8, "Windows Greek", "windows-1253", "CP1253", false},
    {9, "Macintosh Turkish", "x-mac-turkish", nullptr, false},
    {10, "Windows Turkish", "windows-1254", "CP1254", false},
    {12, "Windows Baltic", "windows-1257", "CP1257", false},
    {13, "Macintosh Roman", "macintosh", "MACINTOSH", false},
    {15, "Macintosh Croatian", nullptr, nullptr, false},
    {16, "Windows Croatian", "windows-1250", "CP1250", false},
    {17, "Macintosh Icelandic", nullptr, "MAC-IS", false},
    {18, "Windows Icelandic", "windows-1252", "CP1252", false},
    {19, "Macintosh Romanian", nullptr, nullptr, false},
    {20, "Windows Romanian", "windows-1250", "CP1250", false},
    {21, "Koi8 Russian", "KOI8-R", "KOI8-R", false},
    {22, "Koi8 Ukrainian", "KOI8-U", "KOI8-U", false},
    {23, "Macintosh Greek SharedCaps", nullptr, nullptr, false},
    {25, "Central European CP852", "ibm-852", "CP852", false},
    {26, "Cyrillic CP855", "ibm-855", "CP855", false},
    {27, "ANSI", "windows-1252", "CP1252", false},
    {28, "ASCII", "US-ASCII", "ASCII", false},
    {31, "Shift-JIS", "Shift_JIS", "SHIFT_JIS", true},
    // The 1990 JIS X 0208 Shift-JIS; the platform's own extensions have no converter.
    {32, "Shift-JIS 90pv", "Shift_JIS", "SHIFT_JIS", true},
    {33, "Shift-JIS 90ms", "windows-31j", "CP932", true},
    {34, "Chinese Big 5", "Big5", "BIG5", true},
    {36, "GB18030", "gb18030", "GB18030", true},
    {37, "GB2312", "GB2312", "GB2312", true},
    {40, "KSC5601", "windows-949", "CP949", true},
    {43, "Macintosh Hebrew", nullptr, nullptr, false},
    {44, "Windows Hebrew", "windows-1255", "CP1255", false},
    {45, "Macintosh Arabic", nullptr, nullptr, false},
    {46, "Windows Arabic", "windows-1256", "CP1256", false},
    {kCodePageUnicode, "Unicode", nullptr, nullptr, false},
    {56, "ISO-8859-2", "ISO-8859-2", "ISO-8859-2", false},
    {57, "ISO-8859-5", "ISO-8859-5", "ISO-8859-5", false},
    {58, "ISO-8859-7", "ISO-8859-7", "ISO-8859-7", false},
    {59, "ISO-8859-9", "ISO-8859-9", "ISO-8859-9", false},
    {60, "Macintosh Ukrainian", "x-MacUkraine", "MAC-UK", false},
};

}  // namespace

const CodePage* FindCodePage(int number) {
  for (const CodePage& page : kCodePages) {
    if (page.number == number) return &page;
  }
  return nullptr;
}

std::string DescribeCodePage(int number) {
  const CodePage* page = FindCodePage(number);
  std::string text = std::to_string(number);
  if (page != nullptr) text += std::string(" (") + page->label + ")";
  return text;
}

}  // namespace cvhost
