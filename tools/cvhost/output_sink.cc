#include "tools/cvhost/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/signal_cleanup.h"

namespace cvhost {
namespace {

#ifdef _WIN32
constexpr int kOpenFlags = O_BINARY;
constexpr const char* kDirectorySeparators = "\\/";

std::wstring Wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Renames `from` to `to`, replacing `to` when it exists; false with errno set when it cannot.
bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

bool SameFile(const struct stat&, const struct stat&) {
  return false;  // no inode numbers to compare
}

int SyncFile(int fd) {
  return _commit(fd);
}
#else
constexpr int kOpenFlags = O_CLOEXEC;
constexpr const char* kDirectorySeparators = "/";

bool ReplaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int SyncFile(int fd) {
  return fsync(fd);
}
#endif

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of(kDirectorySeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// `path` with its symbolic links followed to the file they name (which may not exist yet).
// Throws ToolError on a loop of links.
std::string FollowLinks(std::string path, const std::string& shownName) {
#ifndef _WIN32
  for (int hops = 0; IsLink(path); ++hops) {
    if (hops == 40) throw ToolError(kExitFile, WithReason("cannot write " + shownName, ELOOP));
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName, errno));
    std::string next(target, static_cast<std::size_t>(length));
    path = next[0] == '/' ? next : DirectoryOf(path) + next;
  }
#else
  (void)shownName;
#endif
  return path;
}

// A short name for a temporary file: ".cvh" and six random letters, so that it fits wherever
// the final name does.
std::string ShortTemporaryName(const std::string& directory) {
  static std::minstd_rand generator(std::random_device{}());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + ".cvh";
  for (int i = 0; i < 6; ++i)
    name += kLetters[generator() % (sizeof kLetters - 1)];
  return name;
}

unsigned CreationMode() {
#ifdef _WIN32
  return 0666;
#else
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
#endif
}

}  // namespace

OutputSink::OutputSink(const std::string& path) : buffer_(kDefaultBufferSize) {
  if (path.empty() || path == "-") {
    shownName_ = "standard output";
    return;
  }
  shownName_ = "'" + path + "'";
  struct stat info;
  struct stat standardOutput;
  if (stat(path.c_str(), &info) == 0 && fstat(1, &standardOutput) == 0 &&
      SameFile(info, standardOutput)) {
    // Standard output under another name (/dev/stdout, /proc/self/fd/1): written as it is.
    return;
  }
  path_ = FollowLinks(path, shownName_);
  if (stat(path_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      throw ToolError(kExitFile, WithReason("cannot write " + shownName_, EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
      // A device, a FIFO or a socket cannot be replaced by renaming; it is written as it is.
      fd_ = open(path_.c_str(), O_WRONLY | kOpenFlags);
      if (fd_ < 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
      closeFd_ = true;
      return;
    }
    mode_ = static_cast<unsigned>(info.st_mode) & 07777;
  } else {
    mode_ = CreationMode();
  }
  OpenTemporary();
}

void OutputSink::OpenTemporary() {
  std::string directory = DirectoryOf(path_);
  InstallSignalCleanup();
  fileOutput_ = true;
#if defined(O_TMPFILE)
  // An unnamed file in the target's directory: nothing to remove if cvhost is killed.
  fd_ = open(directory.empty() ? "." : directory.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    unnamed_ = true;
    return;
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath_ = ShortTemporaryName(directory);
    fd_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    int error = errno;
    temporaryPath_.clear();
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  }
  SetPendingTemporary(temporaryPath_);
}

OutputSink::OutputSink(int fd, const std::string& shownName, std::size_t bufferSize)
    : shownName_(shownName), fd_(fd), buffer_(std::max<std::size_t>(bufferSize, 1)) {}

OutputSink::~OutputSink() {
  if (!fileOutput_) {
    // A stream has no partial file to take back: what was produced before a failure goes out.
    try {
      Drain();
    } catch (const ToolError&) {
      // The failure being reported is the one that matters.
    }
    if (closeFd_ && fd_ >= 0) close(fd_);
    return;
  }
  if (!finished_) {
    if (fd_ >= 0) close(fd_);
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    SetPendingTemporary("");
  }
}

void OutputSink::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (size >= buffer_.size()) {
    Drain();
    WriteAll(bytes, size);
    return;
  }
  if (buffer_.size() - used_ < size) Drain();
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
}

void OutputSink::MakeRoom(std::size_t size) {
  Drain();
  if (buffer_.size() < size) buffer_.resize(size);
}

void OutputSink::Drain() {
  WriteAll(buffer_.data(), used_);
  used_ = 0;
}

void OutputSink::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd_, data, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputSink::PutInPlace() {
#ifndef _WIN32
  if (unnamed_) {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // No file there yet: link the unnamed file in under its final name.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) {
      throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    }
    // Replace the old file atomically: link under a short name, then rename over it.
    for (int attempt = 0;; ++attempt) {
      temporaryPath_ = ShortTemporaryName(DirectoryOf(path_));
      SetPendingTemporary(temporaryPath_);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath_.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        break;
      }
      int error = errno;
      temporaryPath_.clear();
      SetPendingTemporary("");
      if (error != EEXIST || attempt == 100) {
        throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
      }
    }
  }
#endif
  if (!ReplaceFile(temporaryPath_, path_)) {
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
  }
  temporaryPath_.clear();
}

void OutputSink::Finish() {
  Drain();
  if (!fileOutput_) {
    if (closeFd_ && fd_ >= 0) {
      int result = close(fd_);
      fd_ = -1;
      if (result != 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    }
    return;
  }
  int error = 0;
#ifndef _WIN32
  if (fchmod(fd_, static_cast<mode_t>(mode_)) != 0) error = errno;
#endif
  // On disk before it takes the old file's place, so that a crash leaves one or the other.
  if (error == 0 && SyncFile(fd_) != 0) error = errno;
  if (!unnamed_) {
    // A named file is closed before it is renamed (Windows renames no open file).
    if (close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
  }
  if (error == 0) {
    try {
      PutInPlace();
    } catch (...) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      throw;
    }
  }
  if (fd_ >= 0 && close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  finished_ = true;
  SetPendingTemporary("");
}

}  // namespace cvhost

namespace cvhost {
namespace {

// Signal cleanup (tools/cvhost/signal_cleanup.h) lives with the sink, whose temporary file is
// what it mostly removes.

#ifdef _WIN32
// Windows has no hang-up or broken-pipe signal.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif

char pendingTemporary[4096];
std::atomic<bool> pendingSet{false};
std::atomic<bool> progressShown{false};
bool installed = false;

extern "C" void CleanUpAndDie(int signal) {
  if (progressShown.load()) {
    static const char kErase[] = "\r\033[K";
    ssize_t ignored = write(STDERR_FILENO, kErase, sizeof kErase - 1);
    (void)ignored;
  }
  if (pendingSet.load()) unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void InstallSignalCleanup() {
  if (installed) return;
  installed = true;
  for (int signal : kWatchedSignals)
    std::signal(signal, CleanUpAndDie);
}

void SetPendingTemporary(const std::string& path) {
  pendingSet.store(false);
  if (path.empty() || path.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
  pendingSet.store(true);
}

void SetProgressShown(bool shown) {
  progressShown.store(shown);
}

}  // namespace cvhost
