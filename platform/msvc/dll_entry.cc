// Entry point of every DLL of the MSVC-ABI build (_DllMainCRTStartup), the part of the
// compiler's static runtime that a DLL needs: on process attach it runs the DLL's static
// constructors and then its DllMain; on process detach DllMain and then the functions that
// atexit registered (the static destructors), in reverse order. atexit here keeps the DLL's
// own list (dll_atexit.cc), so that the destructors run when the DLL is unloaded, not when the
// process ends.
#include <windows.h>

#include "platform/msvc/runtime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The DLL's list of functions to run when it is unloaded (dll_atexit.cc).
extern "C" _onexit_table_t cv_dll_onexit_table;

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (_initialize_onexit_table(&cv_dll_onexit_table) != 0) return FALSE;
    if (_initterm_e(__xi_a, __xi_z) != 0) return FALSE;
    _initterm(__xc_a, __xc_z);
  }
  const BOOL result = DllMain(instance, reason, reserved);
  if (reason == DLL_PROCESS_DETACH || (reason == DLL_PROCESS_ATTACH && !result)) {
    _execute_onexit_table(&cv_dll_onexit_table);
  }
  return result;
}
