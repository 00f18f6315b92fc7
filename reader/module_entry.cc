// Work done when the module is loaded: looking the memory service up, nothing else.
//
// The Windows build's DllMain belongs here too: on process attach it only switches thread
// attach and detach notifications off.
#include "reader/module_memory.h"

namespace {

__attribute__((constructor)) void OnModuleLoad() {
  plaintext::LookUpMemoryService();
}

}  // namespace
