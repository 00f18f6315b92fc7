#include "tools/cvhost/code_pages.h"

namespace cvhost {

std::optional<CodePage> FindCodePage(int number) {
  for (const plaintext::CatalogueRow& row : plaintext::kCatalogue) {
    if (row.codePage != number) continue;
    // Unicode in 8-bit text is UTF-8; the entries 44 and 45 that share its number are told
    // apart only by the name given to --charset.
    const char* label = number == kCodePageUnicode ? "Unicode" : row.names[0].name;
    return CodePage{number, label, &row.conversion,
                    row.form != plaintext::CodePageForm::kSingleByte};
  }
  return std::nullopt;
}

std::string DescribeCodePage(int number) {
  std::optional<CodePage> page = FindCodePage(number);
  std::string text = std::to_string(number);
  if (page) text += std::string(" (") + page->label + ")";
  return text;
}

}  // namespace cvhost
