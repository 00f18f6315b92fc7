// The character set catalogue's lookups (its name and code-page tables are in
// options/catalogue_names.h).
#include "options/catalogue.h"

#include "host/strings.h"

namespace plaintext {

int CharacterSetIndexForName(const CCVString& name) {
  for (const CatalogueName& entry : kCatalogueNames) {
    if (name == entry.name) return entry.index;
  }
  return 0;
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
