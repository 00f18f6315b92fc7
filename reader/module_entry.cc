// Work done when the module is loaded: looking the memory service up, nothing else. On Windows
// the DLL entry point does it and also switches thread attach and detach notifications off;
// elsewhere a load-time constructor does it.
#include "base/module_memory.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    plaintext::LookUpMemoryService();
  }
  return TRUE;
}

#else

namespace {

__attribute__((constructor)) void OnModuleLoad() {
  plaintext::LookUpMemoryService();
}

}  // namespace

#endif
