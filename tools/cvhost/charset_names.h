// The names --charset accepts: the catalogue's own names and the usual names of character
// sets elsewhere (utf-8, cp1252, latin1, shift_jis, ...), matched without regard to case,
// spaces, hyphens and underscores; and the catalogue as `cvhost charsets` lists it. Used by the
// command line and the charsets command.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

namespace cvhost {

// The catalogue name that `name` stands for, or none.
std::optional<std::string> CatalogueNameFor(std::string_view name);

// The catalogue as a table: each name with its index, code page and writing script, and the
// other names that select it. Ends with a line that gives the count.
std::string CharsetTable();

// The catalogue as one JSON object per line (name, index, codePage, writingScript, aliases).
std::string CharsetJsonLines();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_NAMES_H_
