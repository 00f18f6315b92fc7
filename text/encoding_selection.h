// Encoding selection at Init: the byte-order mark decides first and is skipped; the
// character-set option may then override the encoding, but never the number of bytes skipped.
// Used by the reader's SelectEncoding.
#ifndef CORVANE_TEXT_ENCODING_SELECTION_H_
#define CORVANE_TEXT_ENCODING_SELECTION_H_

#include "base/encoding.h"
#include "base/import_options.h"
#include "base/text_buffer.h"

class CVStream;

namespace plaintext {

struct EncodingChoice {
  Encoding encoding = Encoding::kCodePage;
  // UTF-16 in big-endian order: each unit's bytes are swapped as it is read.
  bool swapBytes = false;
};

// Reads the first bytes of `stream` into `buffer`, updates `choice` from its mark and
// `options`, and leaves the stream right after the mark. A choice that neither the mark nor the
// options decide stays as it came in. False when the stream could not be positioned (`choice`
// may then already hold what the mark said).
bool SelectEncoding(CVStream* stream, const ImportOptions& options, TextBuffer& buffer,
                    EncodingChoice& choice);

}  // namespace plaintext

#endif  // CORVANE_TEXT_ENCODING_SELECTION_H_
