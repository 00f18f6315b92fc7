// A library that cvhost's tests load into cvhost with LD_PRELOAD, to give it the failures that a
// local file system never gives:
// - CV_FAULT_NO_TMPFILE: open() with O_TMPFILE fails with EOPNOTSUPP, as on a file system
//   without unnamed files;
// - CV_FAULT_FSYNC_UNDER or CV_FAULT_CLOSE_UNDER set to a directory: fsync() or close() of a
//   descriptor of a file under it fails with EIO, as on a network file system whose server
//   fails the write-back (close still closes the descriptor);
// - CV_FAULT_NO_PROC: /proc is not there for access() and linkat() (a chroot or a container
//   without it);
// - CV_FAULT_FULL_UNDER set to a directory and CV_FAULT_FULL_SIZE to N: the disk has room for
//   N bytes of each file under it, so that fallocate() beyond fails with ENOSPC and write()
//   stops there with ENOSPC;
// - CV_FAULT_SLOW_UNDER set to a directory: each write() to a file under it takes 100 ms, and
//   the first says "fault injection: slow write" on standard error first;
// - CV_FAULT_NO_LIBRARY set to a name: dlopen() of a library whose name holds it fails, as
//   when the library is not installed, and dlerror() says so.
// Linux only; nothing of it is in cvhost itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether `fd` is a file under the directory that the variable `variable` names.
bool Under(int fd, const char* variable) {
  const char* directory = std::getenv(variable);
  if (directory == nullptr || *directory == '\0') return false;
  char target[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  std::size_t size = std::strlen(directory);
  return std::strncmp(target, directory, size) == 0 && target[size] == '/';
}

bool RefusedTemporary(int flags) {
#ifdef O_TMPFILE
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("CV_FAULT_NO_TMPFILE") != nullptr) {
    errno = EOPNOTSUPP;
    return true;
  }
#endif
  (void)flags;
  return false;
}

mode_t ModeOf(int flags, va_list arguments) {
#ifdef O_TMPFILE
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) return va_arg(arguments, mode_t);
#else
  if ((flags & O_CREAT) != 0) return va_arg(arguments, mode_t);
#endif
  return 0;
}

bool NoProc(const char* path) {
  if (std::getenv("CV_FAULT_NO_PROC") == nullptr || path == nullptr) return false;
  if (std::strncmp(path, "/proc/", 6) != 0 && std::strcmp(path, "/proc") != 0) return false;
  errno = ENOENT;
  return true;
}

// The room of a file under CV_FAULT_FULL_UNDER, or -1 where the disk is not full.
long long Room(int fd) {
  const char* size = std::getenv("CV_FAULT_FULL_SIZE");
  if (size == nullptr || !Under(fd, "CV_FAULT_FULL_UNDER")) return -1;
  return std::atoll(size);
}

std::string missingLibrary;  // what dlerror() says next, if anything

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int access(const char* path, int mode) {
  if (NoProc(path)) return -1;
  static auto next = Next<int (*)(const char*, int)>("access");
  return next(path, mode);
}

__attribute__((visibility("default"))) int linkat(int fromDirectory, const char* from,
                                                  int toDirectory, const char* to, int flags) {
  if (NoProc(from)) return -1;
  static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return next(fromDirectory, from, toDirectory, to, flags);
}

__attribute__((visibility("default"))) int fallocate(int fd, int mode, off_t offset, off_t size) {
  const long long room = Room(fd);
  if (room >= 0 && offset + size > room) {
    errno = ENOSPC;
    return -1;
  }
  static auto next = Next<int (*)(int, int, off_t, off_t)>("fallocate");
  return next(fd, mode, offset, size);
}

__attribute__((visibility("default"))) int fallocate64(int fd, int mode, off_t offset, off_t size) {
  return fallocate(fd, mode, offset, size);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const long long room = Room(fd);
  if (room >= 0) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at + static_cast<long long>(size) > room) {
      if (at >= room) {
        errno = ENOSPC;
        return -1;
      }
      size = static_cast<size_t>(room - at);
    }
  }
  if (Under(fd, "CV_FAULT_SLOW_UNDER")) {
    static bool said = false;
    if (!said) {
      static const char kSaid[] = "fault injection: slow write\n";
      next(2, kSaid, sizeof kSaid - 1);
      said = true;
    }
    const struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return next(fd, data, size);
}

__attribute__((visibility("default"))) void* dlopen(const char* name, int flags) {
  const char* missing = std::getenv("CV_FAULT_NO_LIBRARY");
  if (missing != nullptr && *missing != '\0' && name != nullptr &&
      std::strstr(name, missing) != nullptr) {
    missingLibrary = std::string(name) +
                     ": cannot open shared object file: No such file or "
                     "directory";
    return nullptr;
  }
  static auto next = Next<void* (*)(const char*, int)>("dlopen");
  return next(name, flags);
}

__attribute__((visibility("default"))) char* dlerror() {
  static std::string said;
  if (!missingLibrary.empty()) {
    said.swap(missingLibrary);
    missingLibrary.clear();
    return said.data();
  }
  static auto next = Next<char* (*)()>("dlerror");
  return next();
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (RefusedTemporary(flags)) return -1;
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (RefusedTemporary(flags)) return -1;
  static auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

__attribute__((visibility("default"))) int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  if (Under(fd, "CV_FAULT_FSYNC_UNDER")) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

__attribute__((visibility("default"))) int close(int fd) {
  static auto next = Next<int (*)(int)>("close");
  bool fail = Under(fd, "CV_FAULT_CLOSE_UNDER");
  int result = next(fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return result;
}

}  // extern "C"
