// The character set catalogue: character-set names to catalogue indices, indices to the
// writing script and code page of the runs, and dictionary-language options to dictionary
// languages. Constant tables; used by the option reading, the normaliser's Shift-JIS switch and
// the run attributes.
#ifndef CORVANE_OPTIONS_CATALOGUE_H_
#define CORVANE_OPTIONS_CATALOGUE_H_

#include <cstdint>
#include <optional>

#include "base/import_options.h"
#include "options/catalogue_names.h"
#include "text/code_page_characters.h"

class CCVString;

namespace plaintext {

// The index of the first catalogue name (in the catalogue's order of comparison) that `name`
// equals, or 0 when none does.
int CharacterSetIndexForName(const CCVString& name);
// How the code-page text of catalogue index `index` is made of bytes: the double-byte sets
// (Shift-JIS and its variants, GB2312, GB18030, Big 5, KSC5601) or single bytes.
CodePageForm CodePageFormForCharacterSet(int index);
// The dictionary language of a dictionary-language option; none outside 0 to 57 (so none
// for -1).
std::optional<int> DictionaryLanguageForOption(std::int32_t option);

}  // namespace plaintext

#endif  // CORVANE_OPTIONS_CATALOGUE_H_
