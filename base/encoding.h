// The encoding of an import's input, chosen at Init from the byte-order mark and the options.
// Its values are the text-encoding values the character-run attributes report. Used by encoding
// selection, slice cutting and reading, and the run attributes.
#ifndef CORVANE_BASE_ENCODING_H_
#define CORVANE_BASE_ENCODING_H_

#include <cstdint>

namespace plaintext {

enum class Encoding : std::int32_t {
  kUtf8 = 0,
  kUtf16 = 1,
  kCodePage = 2,
};

}  // namespace plaintext

#endif  // CORVANE_BASE_ENCODING_H_
