// The module's exported entry point. The module also exports the inline members of the
// framework's ICVStringPtr, which reader/string_pointer.cc emits.
#include "reader/plain_text_reader.h"

extern "C" __attribute__((visibility("default"))) CVReader* GetReader() {
  using plaintext::moduleReader;
  if (moduleReader == nullptr) {
    // Null when the memory service has no storage left; a failure to make the queue's storage
    // throws std::bad_alloc out of the constructor and the storage goes back.
    moduleReader = new plaintext::PlainTextReader;
  }
  return moduleReader;
}
