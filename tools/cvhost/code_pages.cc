#include "tools/cvhost/code_pages.h"

namespace cvhost {
namespace {

// Code page 54 (Unicode) in 8-bit text is UTF-8 and needs no converter; the text decoder
// handles it. Entries without any converter are known code pages that the host does not
// decode; Windows could decode Macintosh Croatian and Romanian, but the host offers the same
// converters everywhere.
constexpr CodePage kCodePages[] = {
    {0, "Macintosh CE", "x-mac-centraleurroman", "MAC-CENTRALEUROPE", 10029, false},
    {1, "Windows CE", "windows-1250", "CP1250", 1250, false},
    {3, "Windows EE", "windows-1250", "CP1250", 1250, false},
    {4, "Dos Latin 2", "ibm-852", "CP852", 852, false},
    {5, "Macintosh Cyrillic", "x-mac-cyrillic", "MAC-CYRILLIC", 10007, false},
    {6, "Windows Cyrillic", "windows-1251", "CP1251", 1251, false},
    {7, "Macintosh Greek", "x-mac-greek", nullptr, 10006, false},
    {8, "Windows Greek", "windows-1253", "CP1253", 1253, false},
    {9, "Macintosh Turkish", "x-mac-turkish", nullptr, 10081, false},
    {10, "Windows Turkish", "windows-1254", "CP1254", 1254, false},
    {12, "Windows Baltic", "windows-1257", "CP1257", 1257, false},
    {13, "Macintosh Roman", "macintosh", "MACINTOSH", 10000, false},
    {15, "Macintosh Croatian", nullptr, nullptr, 0, false},
    {16, "Windows Croatian", "windows-1250", "CP1250", 1250, false},
    {17, "Macintosh Icelandic", nullptr, "MAC-IS", 10079, false},
    {18, "Windows Icelandic", "windows-1252", "CP1252", 1252, false},
    {19, "Macintosh Romanian", nullptr, nullptr, 0, false},
    {20, "Windows Romanian", "windows-1250", "CP1250", 1250, false},
    {21, "Koi8 Russian", "KOI8-R", "KOI8-R", 20866, false},
    {22, "Koi8 Ukrainian", "KOI8-U", "KOI8-U", 21866, false},
    {23, "Macintosh Greek SharedCaps", nullptr, nullptr, 0, false},
    {25, "Central European CP852", "ibm-852", "CP852", 852, false},
    {26, "Cyrillic CP855", "ibm-855", "CP855", 855, false},
    {27, "ANSI", "windows-1252", "CP1252", 1252, false},
    {28, "ASCII", "US-ASCII", "ASCII", 20127, false},
    {31, "Shift-JIS", "Shift_JIS", "SHIFT_JIS", 932, true},
    // The 1990 JIS X 0208 Shift-JIS; the platform's own extensions have no converter.
    {32, "Shift-JIS 90pv", "Shift_JIS", "SHIFT_JIS", 932, true},
    {33, "Shift-JIS 90ms", "windows-31j", "CP932", 932, true},
    {34, "Chinese Big 5", "Big5", "BIG5", 950, true},
    {36, "GB18030", "gb18030", "GB18030", 54936, true},
    {37, "GB2312", "GB2312", "GB2312", 936, true},
    {40, "KSC5601", "windows-949", "CP949", 949, true},
    {43, "Macintosh Hebrew", nullptr, nullptr, 0, false},
    {44, "Windows Hebrew", "windows-1255", "CP1255", 1255, false},
    {45, "Macintosh Arabic", nullptr, nullptr, 0, false},
    {46, "Windows Arabic", "windows-1256", "CP1256", 1256, false},
    {kCodePageUnicode, "Unicode", nullptr, nullptr, 0, false},
    {56, "ISO-8859-2", "ISO-8859-2", "ISO-8859-2", 28592, false},
    {57, "ISO-8859-5", "ISO-8859-5", "ISO-8859-5", 28595, false},
    {58, "ISO-8859-7", "ISO-8859-7", "ISO-8859-7", 28597, false},
    {59, "ISO-8859-9", "ISO-8859-9", "ISO-8859-9", 28599, false},
    {60, "Macintosh Ukrainian", "x-MacUkraine", "MAC-UK", 10017, false},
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
