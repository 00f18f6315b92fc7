// The names --charset accepts: the catalogue's own names and the usual names of its character
// sets elsewhere (from the catalogue's rows, options/catalogue_names.h), matched without regard
// to case, spaces, hyphens and underscores; the few usual names that say more than their entry
// (a byte order, a decoding of their own) or that no entry can honour; and the catalogue as
// `cvhost charsets` lists it. Used by the command line and the charsets command.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

#include "options/catalogue_names.h"

namespace cvhost {

enum class ByteOrder { kAny, kLittleEndian, kBigEndian };

// What a --charset name selects.
struct CharsetChoice {
  std::string catalogueName;  // the text of preference 1000
  int index = 0;              // its catalogue entry
  // The byte order the name says, which the module reads from the platform: little-endian
  // on PC and MACTEL, big-endian on Macintosh.
  ByteOrder byteOrder = ByteOrder::kAny;
  // How the text output decodes code-page text of the entry's code page; null for "Unicode",
  // which selects entry 0 by matching no name.
  const plaintext::TextConversion* conversion = nullptr;
};

struct CharsetLookup {
  std::optional<CharsetChoice> choice;
  std::string refusal;  // when there is no choice: why the name is refused, or empty (unknown)
};

CharsetLookup LookUpCharset(std::string_view name);

// The catalogue name that `name` stands for, or none.
std::optional<std::string> CatalogueNameFor(std::string_view name);

// The catalogue as a table: each name with its index, code page, writing script, the converter
// that decodes its text here and the other names that select it; then the names that say more
// than their entry, and a line that gives the count.
std::string CharsetTable();

// The catalogue as one JSON object per line (name, index, codePage, writingScript, converter,
// aliases, variants).
std::string CharsetJsonLines();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
