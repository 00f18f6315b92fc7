// atexit for DLLs: the DLL's own list, which its entry point (dll_entry.cc) runs when the DLL
// is unloaded. Kept apart from any header that declares atexit as a runtime DLL's import.
#include <corecrt_startup.h>

extern "C" {

_onexit_table_t cv_dll_onexit_table;

int __cdecl atexit(void(__cdecl* function)(void)) {
  return _register_onexit_function(&cv_dll_onexit_table, reinterpret_cast<_onexit_t>(function));
}
}
