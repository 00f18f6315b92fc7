// The DllMain of a DLL that defines none (the stand-in framework): nothing to do. The linker
// takes it from the library only when the DLL lacks its own.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
