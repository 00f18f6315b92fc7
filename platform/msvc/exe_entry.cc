// Entry point of every program of the MSVC-ABI build (mainCRTStartup), the part of the
// compiler's static runtime that a console program needs: it sets the C runtime up for a
// console program with its arguments, runs the static constructors, calls main and exits
// with its result; exit runs what atexit (exe_atexit.cc) registered.
#include "platform/msvc/runtime.h"

// The program's main, under its symbol name (C++ does not let a program name main itself).
extern "C" int ProgramMain(int argc, char** argv) __asm__("_main");

extern "C" int mainCRTStartup() {
  _set_app_type(_crt_console_app);
  _configure_narrow_argv(_crt_argv_unexpanded_arguments);
  _initialize_narrow_environment();
  if (_initterm_e(__xi_a, __xi_z) != 0) return 255;
  _initterm(__xc_a, __xc_z);
  exit(ProgramMain(*__p___argc(), *__p___argv()));
}
