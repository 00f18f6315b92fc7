// The system's converters for code-page text, in the order they are tried: ICU, then the C
// library's iconv (converters_posix.cc), or the system's own code pages on Windows
// (converter_windows.cc); the build picks the files. Used by MakeTextDecoder.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_

#include <memory>
#include <span>

#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/text_decoder.h"

namespace cvhost {

struct SystemConverter {
  // A decoder for a multi-byte code page, or null when the converter has none for it.
  std::unique_ptr<TextDecoder> (*makeStream)(const CodePage& page);
  // Fills the table of a single-byte code page; false when the converter has none for it.
  bool (*fillTable)(const CodePage& page, ByteEntries& entries);
};

std::span<const SystemConverter> SystemConverters();

// What the converter files define.
extern const SystemConverter kIcuConverter;
extern const SystemConverter kIconvConverter;
extern const SystemConverter kWindowsConverter;

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_SYSTEM_CONVERTERS_H_
