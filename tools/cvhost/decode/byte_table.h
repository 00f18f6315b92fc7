// Single-byte code pages: what each byte stands for, as a system converter reports it, and the
// decoder that goes through the table. Used by the system converters, which fill the table.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_BYTE_TABLE_H_
#define CORVANE_TOOLS_CVHOST_DECODE_BYTE_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "tools/cvhost/decode/text_decoder.h"

namespace cvhost {

// One or two code points for a byte.
struct ByteEntry {
  std::uint32_t codePoints[2];
  int count;
};
using ByteEntries = std::array<ByteEntry, 256>;

inline constexpr ByteEntry kReplacementEntry = {{0xFFFD, 0}, 1};

// Fills `entry` with what `units` (UTF-16) hold; false when they are not one or two code
// points.
bool EntryFromUtf16(const std::uint16_t* units, int count, ByteEntry& entry);

std::unique_ptr<TextDecoder> MakeByteTableDecoder(const ByteEntries& entries);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_BYTE_TABLE_H_
