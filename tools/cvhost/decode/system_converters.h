// The converters for code-page text, in the order they are tried: the C library's iconv, ICU
// and then the byte tables built from Perl's Encode module (converter_tables.cc) on POSIX
// (converters_posix.cc); the byte tables and then the system's own code pages on Windows
// (converter_windows.cc); the build picks the files. Each is asked only for the names that a
// catalogue row's conversion gives it (options/catalogue_names.h). Used by MakeTextDecoder and
// ConverterFor.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_

#include <memory>
#include <span>
#include <string>

#include "options/catalogue_names.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/text_decoder.h"

namespace cvhost {

struct SystemConverter {
  // The converter's name for the character set ("iconv CP1252"), or empty when `conversion`
  // names nothing for this converter.
  std::string (*name)(const plaintext::TextConversion& conversion);
  // A decoder for a multi-byte code page, or null when the converter has none for it.
  std::unique_ptr<TextDecoder> (*makeStream)(const plaintext::TextConversion& conversion);
  // Fills the table of a single-byte code page; false when the converter has none for it.
  bool (*fillTable)(const plaintext::TextConversion& conversion, ByteEntries& entries);
};

std::span<const SystemConverter> SystemConverters();

// The table of a single-byte code page as the text output decodes it: from the first converter
// that has one, bytes 00 to 7F as ASCII and a byte that the character set leaves undefined as
// U+FFFD. False when no converter has it.
bool FillByteTable(const plaintext::TextConversion& conversion, ByteEntries& entries);

// Why a converter that knows `conversion` cannot be used here: its library, opened when a code
// page first needs it, cannot be loaded (ICU's common library on POSIX builds). Empty when no
// such converter is missing. Defined with SystemConverters.
std::string MissingConverter(const plaintext::TextConversion& conversion);

// The same for ICU alone (converter_icu.cc).
std::string MissingIcu(const plaintext::TextConversion& conversion);

// What the converter files define. kMultiByteTableConverter (multibyte_decoder.cc), the
// multi-byte tables of cvhost's, is asked before the others for every multi-byte code page,
// on every system.
extern const SystemConverter kMultiByteTableConverter;
extern const SystemConverter kTableConverter;
extern const SystemConverter kIcuConverter;
extern const SystemConverter kIconvConverter;
extern const SystemConverter kWindowsConverter;

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_
