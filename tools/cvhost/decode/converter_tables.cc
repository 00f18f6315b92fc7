// Single-byte code pages through tables built from Perl's Encode module when cvhost is built
// (make_byte_tables.pl): those that neither ICU nor iconv decodes, and on Windows those whose
// system tables are older.
#include <cstring>
#include <string>

#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/generated_byte_tables.h"

namespace cvhost {
namespace {

const generated::GeneratedTable* TableOf(const plaintext::TextConversion& conversion) {
  if (conversion.table == nullptr) return nullptr;
  for (const generated::GeneratedTable& table : generated::kTables) {
    if (std::strcmp(table.name, conversion.table) == 0) return &table;
  }
  return nullptr;
}

std::string TableName(const plaintext::TextConversion& conversion) {
  return conversion.table == nullptr ? std::string()
                                     : std::string("table ") + conversion.table + " (Perl Encode)";
}

std::unique_ptr<TextDecoder> NoStream(const plaintext::TextConversion&) {
  return nullptr;
}

bool FillFromTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  const generated::GeneratedTable* table = TableOf(conversion);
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
