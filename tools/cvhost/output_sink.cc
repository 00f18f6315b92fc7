#include "tools/cvhost/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// The temporary file to remove when a signal ends the process; only one sink writes a file.
char pendingTemporary[4096];
std::atomic<bool> pendingSet{false};

extern "C" void RemoveTemporaryAndDie(int signal) {
  if (pendingSet.load()) unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void WatchSignals(const std::string& temporary) {
  if (temporary.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  pendingSet.store(true);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    std::signal(signal, RemoveTemporaryAndDie);
}

void UnwatchSignals() {
  pendingSet.store(false);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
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
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
    closeFd_ = true;
    return;
  }
  std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  temporaryPath_ = directory + "." + base + ".cvhost-XXXXXX";
  fd_ = mkstemp(temporaryPath_.data());
  if (fd_ < 0) {
    int error = errno;
    temporaryPath_.clear();
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  }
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
  // mkstemp makes the file private; give it the mode a newly created file would have.
  mode_t mask = umask(0);
  umask(mask);
  int error = 0;
  if (fchmod(fd_, 0666 & ~mask) != 0) error = errno;
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) throw ToolError(kExitFile, WithReason("cannot write " + shownName_, error));
  if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    throw ToolError(kExitFile, WithReason("cannot write " + shownName_, errno));
  }
  finished_ = true;
  UnwatchSignals();
}

}  // namespace cvhost
