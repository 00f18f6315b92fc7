// The multi-byte tables (multibyte_tables.h) in the form the decoders' loops read them
// (multibyte_steps.h): each byte, pair and sequence as the UTF-8 to store, made once for each
// table and line-end mode on first use and kept; and a whole text decoded with the per-character
// steps, for callers that want the text output's decoding of a short piece without an output sink
// (the charset detection). Internal to decode/ and the detection; both host programs have it.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_PREPARED_H_
#define CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_PREPARED_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/cvhost/decode/multibyte_steps.h"
#include "tools/cvhost/decode/multibyte_tables.h"

namespace cvhost {

// `table` as the loops read it with the line ends `mode` (a CR's word is its line end). Throws
// std::logic_error for a table whose lead bytes are not two ranges.
const decode::MultiByteUtf8& PreparedMultiByte(const MultiByteTable& table,
                                               LineEnds mode = LineEnds::kLf);

// Appends to `utf8` the whole of `size` bytes of `table`'s text decoded as the text output
// decodes them (line ends as they are), a character that the end cuts as one U+FFFD; returns how
// many U+FFFD it wrote for bytes it could not decode.
unsigned long long DecodeMultiByteWhole(const MultiByteTable& table, const std::uint8_t* data,
                                        std::size_t size, std::string& utf8);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_PREPARED_H_
