// Single-byte code pages through the byte tables built when cvhost is built (make_byte_tables.pl,
// single_byte_tables.h) that a row names with ByteTable or WithTable: those that neither ICU nor
// iconv decodes, and on Windows those whose system tables are older.
#include <string>

#include "tools/cvhost/decode/single_byte_tables.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {
namespace {

std::string TableName(const plaintext::TextConversion& conversion) {
  return conversion.table == nullptr ? std::string()
                                     : std::string("table ") + conversion.table + " (Perl Encode)";
}

std::unique_ptr<TextDecoder> NoStream(const plaintext::TextConversion&) {
  return nullptr;
}

bool FillFromTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  const SingleByteTable* table = FindSingleByteTable(conversion.table);
  if (table == nullptr) return false;
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint32_t* points = table->codePoints[b];
    entries[b] = ByteEntry{{points[0], points[1]}, points[1] == 0 ? 1 : 2};
  }
  return true;
}

}  // namespace

const SystemConverter kTableConverter = {TableName, NoStream, FillFromTable};

}  // namespace cvhost
