// Descriptors 0 to 2 as cvhost found them when it started. One that was closed (as `2>&-`
// closes standard error) is opened on the null device at once, so that no file cvhost opens
// later takes its number: a message meant for standard error would land in the output file, or
// in the copy of standard input. It is remembered as closed, so that reading standard input or
// writing standard output still fails as the shell's tools fail ("Bad file descriptor");
// messages for a closed standard error are dropped. Header-only, for both cvhost programs.
#ifndef CORVANE_TOOLS_CVHOST_STANDARD_STREAMS_H_
#define CORVANE_TOOLS_CVHOST_STANDARD_STREAMS_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>

namespace cvhost {

inline bool standardStreamClosed[3] = {false, false, false};

// Call first thing in main, before anything is opened.
inline void GuardStandardStreams() {
#ifdef _WIN32
  constexpr const char* kNullDevice = "NUL";
#else
  constexpr const char* kNullDevice = "/dev/null";
#endif
  for (int fd = 0; fd < 3; ++fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 || errno != EBADF) continue;
    standardStreamClosed[fd] = true;
    const int opened = open(kNullDevice, fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// Whether descriptor `fd` (0 to 2) was closed when cvhost started.
inline bool StandardStreamClosed(int fd) {
  return fd >= 0 && fd < 3 && standardStreamClosed[fd];
}

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_STANDARD_STREAMS_H_
