// The character set catalogue's lookups over its table (options/catalogue_names.h).
#include "options/catalogue.h"

#include "base/framework.h"

namespace plaintext {

int CharacterSetIndexForName(const CCVString& name) {
  for (const CatalogueName& entry : kCatalogueNames) {
    if (TextEquals(name, entry.name)) return entry.index;
  }
  return 0;
}

CodePageForm CodePageFormForCharacterSet(int index) {
  const auto slot = static_cast<unsigned>(index);
  if (slot >= static_cast<unsigned>(kCharacterSetCount)) return CodePageForm::kSingleByte;
  return kCatalogue[slot].form;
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
