// The catalogue as `cvhost charsets` lists it: each name with its index, code page, writing
// script, the converter that decodes its text here and the other names that select it (from
// options/catalogue_names.h), and the names that say more than their entry
// (tools/cvhost/charset_names.h). Used by the charsets command.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_LISTING_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_LISTING_H_

#include <string>

namespace cvhost {

// The catalogue as a table, then the names that say more than their entry, and a line that
// gives the count.
std::string CharsetTable();

// The catalogue as one JSON object per line (name, index, codePage, writingScript, converter,
// aliases, variants).
std::string CharsetJsonLines();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_LISTING_H_
