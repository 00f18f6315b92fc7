// The C library's <sys/stat.h>, completed with the S_IS* tests of a file's kind that Wine's
// header leaves out (there are no block devices here). Used by cvhost's input file in the
// MSVC-ABI build.
#ifndef CORVANE_PLATFORM_MSVC_INCLUDE_SYS_STAT_H_
#define CORVANE_PLATFORM_MSVC_INCLUDE_SYS_STAT_H_

#include_next <sys/stat.h>

#ifndef S_ISDIR
#define S_ISDIR(mode) (((mode)&_S_IFMT) == _S_IFDIR)
#endif
#ifndef S_ISREG
#define S_ISREG(mode) (((mode)&_S_IFMT) == _S_IFREG)
#endif
#ifndef S_ISCHR
#define S_ISCHR(mode) (((mode)&_S_IFMT) == _S_IFCHR)
#endif
#ifndef S_ISBLK
#define S_ISBLK(mode) 0
#endif

#endif  // CORVANE_PLATFORM_MSVC_INCLUDE_SYS_STAT_H_
