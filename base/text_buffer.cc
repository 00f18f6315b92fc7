// The storage of the module's input buffer.
#include "base/text_buffer.h"

namespace plaintext {

alignas(64) TextBuffer textBuffer;

}  // namespace plaintext
