#include "tools/cvhost/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

#ifdef _WIN32
// Windows has no hang-up or broken-pipe signal; its files have no mode bits to give.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM};
constexpr int kOpenFlags = O_BINARY;
#else
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kOpenFlags = O_CLOEXEC;
#endif

// The temporary file to remove when a signal ends the process; only one sink writes a file.
char pendingTemporary[4096];
std::atomic<bool> pendingSet{false};

extern "C" void RemoveTemporaryAndDie(int signal) {
  if (pendingSet.load()) unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

#ifdef _WIN32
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
#else
constexpr const char* kDirectorySeparators = "/";

bool ReplaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}
#endif

void WatchSignals(const std::string& temporary) {
  if (temporary.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  pendingSet.store(true);
  for (int signal : kWatchedSignals)
    std::signal(signal, RemoveTemporaryAndDie);
}

void UnwatchSignals() {
  pendingSet.store(false);
  for (int signal : kWatchedSignals)
    std::signal(signal, SIG_DFL);
}

}  // namespace

OutputSink::OutputSink(const std::string& path) : path_(path), buffer_(kBufferSize) {
  if (path.empty()) {
    shownName_ = "standard output";
    return;
  }
  shownName_ = "'" + path + "'";
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, EISDIR));
  }
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device or a pipe cannot be replaced by renaming; it is written as it is.
    fd_ = open(path.c_str(), O_WRONLY | kOpenFlags);
    if (fd_ < 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    closeFd_ = true;
    return;
  }
  std::size_t slash = path.find_last_of(kDirectorySeparators);
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  temporaryPath_ = directory + "." + base + ".cvhost-XXXXXX";
  fd_ = mkstemp(temporaryPath_.data());
  if (fd_ < 0) {
    int error = errno;
    temporaryPath_.clear();
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  }
#ifdef _WIN32
  _setmode(fd_, O_BINARY);
#endif
  WatchSignals(temporaryPath_);
}

OutputSink::OutputSink(int fd, const std::string& shownName)
    : shownName_(shownName), fd_(fd), buffer_(kBufferSize) {}

OutputSink::~OutputSink() {
  if (temporaryPath_.empty()) {
    // A stream has no partial file to take back: what was produced before a failure goes out.
    try {
      Drain();
    } catch (const ToolError&) {
      // The failure being reported is the one that matters.
    }
    if (closeFd_ && fd_ >= 0) close(fd_);
    return;
  }
  if (!temporaryPath_.empty() && !finished_) {
    if (fd_ >= 0) close(fd_);
    unlink(temporaryPath_.c_str());
    UnwatchSignals();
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
    ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputSink::Finish() {
  Drain();
  if (temporaryPath_.empty()) {
    if (closeFd_ && fd_ >= 0) {
      int result = close(fd_);
      fd_ = -1;
      if (result != 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    }
    return;
  }
  int error = 0;
#ifndef _WIN32
  // mkstemp makes the file private; give it the mode a newly created file would have.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) error = errno;
#endif
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  if (!ReplaceFile(temporaryPath_, path_)) {
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
  }
  finished_ = true;
  UnwatchSignals();
}

}  // namespace cvhost
