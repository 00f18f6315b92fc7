// The code pages of the catalogue's runs (CodePageEnum values), each with the conversion of the
// first catalogue entry that has it (options/catalogue_names.h): what the text output decodes
// a run's code-page text with when --charset chose nothing else. Used by the text output, the
// summary and the charsets command.
#ifndef CORVANE_TOOLS_CVHOST_CODE_PAGES_H_
#define CORVANE_TOOLS_CVHOST_CODE_PAGES_H_

#include <optional>
#include <string>

#include "options/catalogue_names.h"

namespace cvhost {

inline constexpr int kCodePageUnicode = 54;

struct CodePage {
  int number;
  const char* label;  // the name of its first catalogue entry ("Unicode" for 54)
  const plaintext::TextConversion* conversion;
  bool multiByte;  // decoded by a stream converter, not by a byte table
};

// The code page `number` of the catalogue, or none for a number the catalogue does not have.
std::optional<CodePage> FindCodePage(int number);

// "27 (ANSI)", or just the number when it is not in the catalogue.
std::string DescribeCodePage(int number);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CODE_PAGES_H_
