// The host's table of the framework's code-page numbers (CodePageEnum values that the
// catalogue's runs carry) with the converters that decode them: ICU or iconv, and on Windows
// the system's code pages. Used by the text output and
// the summary.
#ifndef CORVANE_TOOLS_CVHOST_CODE_PAGES_H_
#define CORVANE_TOOLS_CVHOST_CODE_PAGES_H_

#include <string>

namespace cvhost {

inline constexpr int kCodePageUnicode = 54;

struct CodePage {
  int number;
  const char* label;      // the catalogue's name for it
  const char* icuName;    // ICU converter name, or null when ICU has none
  const char* iconvName;  // iconv name, or null when the C library has none
  int windowsCodePage;    // Windows code page that decodes it there, or 0 for none
  bool multiByte;         // decoded by a stateful stream converter, not by a byte table
};

// The entry of `number`, or null for a number the host does not know.
const CodePage* FindCodePage(int number);

// "27 (ANSI)", or just the number when it is not in the table.
std::string DescribeCodePage(int number);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CODE_PAGES_H_
