// The C library's <time.h>, completed with struct timespec, which Wine's header lacks and
// libc++'s thread support names. Used by every source of the MSVC-ABI build.
#ifndef CORVANE_PLATFORM_MSVC_INCLUDE_TIME_H_
#define CORVANE_PLATFORM_MSVC_INCLUDE_TIME_H_

#include_next <time.h>

#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
#endif

#endif  // CORVANE_PLATFORM_MSVC_INCLUDE_TIME_H_
