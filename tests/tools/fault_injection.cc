// A library that cvhost's tests load into cvhost with LD_PRELOAD, to give it the failures that a
// local file system never gives: with CV_FAULT_NO_TMPFILE set, open() with O_TMPFILE fails
// with EOPNOTSUPP, as on a file system without unnamed files; with CV_FAULT_FSYNC_UNDER or
// CV_FAULT_CLOSE_UNDER set to a directory, fsync() or close() of a descriptor of a file under
// it fails with EIO, as on a network file system whose server fails the write-back (close
// still closes the descriptor). Linux only; nothing of it is in cvhost itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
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

}  // namespace

extern "C" {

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
