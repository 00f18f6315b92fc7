// The byte tables of the single-byte character sets, generated when cvhost is built by
// make_byte_tables.pl: one for every single-byte row of the catalogue (options/catalogue_names.h)
// that has a decoding, from Perl's Encode module (code page 720 from ICU, which Encode lacks),
// and one for each name a row gives with ByteTable or WithTable. Data that both host programs
// have: the text output decodes with a row's table where no system converter comes first
// (converter_tables.cc), and the charset detection (tools/cvhost/detect/) decodes every
// candidate with them.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_SINGLE_BYTE_TABLES_H_
#define CORVANE_TOOLS_CVHOST_DECODE_SINGLE_BYTE_TABLES_H_

#include <cstdint>
#include <cstring>
#include <span>

#include "options/catalogue_names.h"

namespace cvhost {

struct SingleByteTable {
  const char* name;    // the source's name for the set ("CP1251", "MacCroatian", "ibm-720")
  const char* source;  // where the mappings came from ("Perl Encode 3.17", "ICU 72.1")
  // What each byte stands for: one code point (the second 0) or two; U+FFFD for a byte that the
  // set leaves undefined. Bytes 00 to 7F are ASCII.
  std::uint32_t codePoints[256][2];
};

// Every table the build made.
std::span<const SingleByteTable> SingleByteTables();

// The table of catalogue row `index`, or null when the row is not single-byte or nothing decodes
// it.
const SingleByteTable* SingleByteTableOfRow(int index);

// The table called `name` (as a row's ByteTable or WithTable names it), or null.
inline const SingleByteTable* FindSingleByteTable(const char* name) {
  if (name == nullptr) return nullptr;
  for (const SingleByteTable& table : SingleByteTables()) {
    if (std::strcmp(table.name, name) == 0) return &table;
  }
  return nullptr;
}

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_SINGLE_BYTE_TABLES_H_
