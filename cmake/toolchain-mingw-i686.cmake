# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 toolchain (g++-mingw-w64-i686).
# The posix thread model gives the C++ library its full thread support. Programs built here
# run on Linux under Wine, which ctest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CV_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the programs through cmake/wine-run, which runs a program once more when Wine's own
# process died of SIGSEGV at its exit (README, "MinGW build").
find_program(CV_WINE wine)
if(CV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CV_WINE})
endif()
