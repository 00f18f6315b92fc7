// An unnamed scratch file in the temporary directory, for an input that cannot seek (its copy)
// and for an output file written in place at the end. Header-only, so that every program that
// reads inputs (cvhost, and the trace subset of the Microsoft-ABI build) has it without more
// sources.
#ifndef CORVANE_TOOLS_CVHOST_SCRATCH_FILE_H_
#define CORVANE_TOOLS_CVHOST_SCRATCH_FILE_H_

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <string>

namespace cvhost {

// A file in TMPDIR (else /tmp; TEMP, else the current directory, on Windows), open for reading
// and writing, that nobody else can name and that the system removes when it is closed,
// however cvhost ends. -1 with `error` set when none can be made.
inline int UnnamedScratchFile(int& error) {
  const char* directory = std::getenv("TMPDIR");
#ifdef _WIN32
  if (directory == nullptr || *directory == '\0') directory = std::getenv("TEMP");
  if (directory == nullptr || *directory == '\0') directory = ".";
  std::string name = std::string(directory) + "\\cvhost-XXXXXX";
  if (_mktemp_s(name.data(), name.size() + 1) != 0) {
    error = errno;
    return -1;
  }
  int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_BINARY | O_TEMPORARY, 0600);
#else
  if (directory == nullptr || *directory == '\0') directory = "/tmp";
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(directory, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    std::string name = std::string(directory) + "/cvhost-XXXXXX";
    fd = mkstemp(name.data());
    if (fd >= 0) {
      unlink(name.c_str());
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
#endif
  if (fd < 0) error = errno;
  return fd;
}

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_SCRATCH_FILE_H_
