// atexit for programs: the C runtime's list, which exit runs. Kept apart from any header that
// declares atexit as a runtime DLL's import.
#include <corecrt_startup.h>

extern "C" int __cdecl atexit(void(__cdecl* function)(void)) {
  return _crt_atexit(function);
}
