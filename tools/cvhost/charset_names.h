// The names --charset accepts: the catalogue's own names and the usual names of its character
// sets elsewhere (from the catalogue's rows, options/catalogue_names.h), matched without regard
// to case, spaces, hyphens and underscores, and the few usual names that say more than their
// entry (a byte order, a decoding of their own) or that no entry can honour. Standard C++ on the
// header-only catalogue, so that both host programs (cvhost and the trace build cvhost.exe)
// resolve names alike. Used by the option values and by the charsets command's listing.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // "Unicode": a value the offered list holds that matches no catalogue name.
  bool matchesNoName = false;
};

struct CharsetLookup {
  std::optional<CharsetChoice> choice;
  std::string refusal;  // when there is no choice: why the name is refused, or empty (unknown)
};

CharsetLookup LookUpCharset(std::string_view name);

// Usual names that select an entry with something more than the entry says, or that are
// refused because nothing in the catalogue reads them as they say.
struct CharsetVariant {
  const char* names;  // separated by spaces
  int index;          // the entry it selects
  ByteOrder byteOrder;
  plaintext::TextConversion conversion;  // all empty: the entry's own
  const char* refusal;                   // why the names are refused, or null
};

std::span<const CharsetVariant> CharsetVariants();

// The words of a list separated by spaces (a row's aliases, a variant's names).
std::vector<std::string> SpaceSeparated(const char* text);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
