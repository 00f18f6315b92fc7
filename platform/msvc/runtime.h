// Declarations shared by the entry points of platform/msvc: the C runtime's start-up functions
// (ucrtbase.dll, declared by Wine's <corecrt_startup.h>) and the bounds of the compiler's
// tables of static initialisers. Used by dll_entry.cc, exe_entry.cc and image.cc.
#ifndef CORVANE_PLATFORM_MSVC_RUNTIME_H_
#define CORVANE_PLATFORM_MSVC_RUNTIME_H_

#include <corecrt_startup.h>
#include <stdlib.h>

extern "C" {

// The compiler puts a pointer to each static initialiser into a section .CRT$XCU (C++) or
// .CRT$XIU (C); the linker sorts the .CRT$X* sections by name, so these bracket them.
extern _PIFV __xi_a[], __xi_z[];
extern _PVFV __xc_a[], __xc_z[];

// ucrtbase.dll runs the functions of a table in [first, last).
_ACRTIMP void __cdecl _initterm(_PVFV* first, _PVFV* last);
_ACRTIMP int __cdecl _initterm_e(_PIFV* first, _PIFV* last);
}

#endif  // CORVANE_PLATFORM_MSVC_RUNTIME_H_
