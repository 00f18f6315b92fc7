#include "tools/cvhost/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/scratch_file.h"
#include "tools/cvhost/signal_cleanup.h"
#include "tools/cvhost/standard_streams.h"

namespace cvhost {
namespace {

#ifdef _WIN32
// Without O_BINARY, Windows would turn CR LF into LF and stop at a 1A byte, so offsets and
// contents would no longer match the file.
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#else
// O_CLOEXEC keeps the descriptor from being inherited by a program started with exec.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
#endif

// Same times of last modification and of last status change, to the nanosecond where the
// system keeps them. Whoever writes the file and sets its modification time back still moves
// its status-change time, which only the system sets.
bool SameTimes(const struct stat& a, const struct stat& b) {
#if defined(__linux__)
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
#else
  return a.st_mtime == b.st_mtime && a.st_ctime == b.st_ctime;
#endif
}

// The null device reads as an empty file (`cvhost import - < /dev/null`, as cat and iconv read
// it); other devices may never end.
bool IsNullDevice(const struct stat& info) {
#ifdef _WIN32
  (void)info;
  return false;
#else
  struct stat null;
  return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == info.st_rdev;
#endif
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : path_(path), shownName_(path == "-" ? "standard input" : "'" + path + "'") {
  int source = -1;
  if (path == "-") {
    if (StandardStreamClosed(0)) {
      throw ToolError(kExitFile, WithReason("cannot read " + shownName_, EBADF));
    }
    source = 0;
  } else {
    // Windows cannot open a directory at all; say what it is rather than "permission denied".
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode)) {
      throw ToolError(kExitFile, WithReason("cannot read " + shownName_, EISDIR));
    }
    source = open(path.c_str(), kReadFlags);
    if (source < 0) throw ToolError(kExitFile, WithReason("cannot open " + shownName_, errno));
  }
  struct stat info;
  if (fstat(source, &info) != 0) {
    int error = errno;
    if (source != 0) close(source);
    throw ToolError(kExitFile, WithReason("cannot open " + shownName_, error));
  }
  if (S_ISDIR(info.st_mode)) {
    if (source != 0) close(source);
    throw ToolError(kExitFile, WithReason("cannot read " + shownName_, EISDIR));
  }
  if ((S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) && isatty(source) != 1 &&
      !IsNullDevice(info)) {
    if (source != 0) close(source);
    throw ToolError(kExitFile, "cannot read " + shownName_ +
                                   ": a device is no document (it may never end); not read");
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    fd_ = source == 0 ? dup(0) : source;
    opened_ = info;
    identity_ = IdentityOf(fd_);
    size_ = static_cast<unsigned long long>(info.st_size);
    return;
  }
  // A pipe, a FIFO, a socket or a terminal: the reader seeks, so it reads a copy. So does a
  // regular file that says it is empty, as the system's own files (/proc, /sys) say whatever
  // they hold: the copy has the size of what it held.
  if (S_ISREG(info.st_mode)) identity_ = IdentityOf(source);
  try {
    CopyToTemporary(source);
  } catch (...) {
    if (source != 0) close(source);
    throw;
  }
  if (source != 0) close(source);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

void InputFile::CopyToTemporary(int source) {
  int error = 0;
  fd_ = UnnamedScratchFile(error);
  if (fd_ < 0) {
    throw ToolError(
        kExitFile,
        WithReason("cannot make a temporary copy of " + shownName_ + " (it cannot seek)", error));
  }
#ifdef _WIN32
  _setmode(source, O_BINARY);
#endif
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = read(source, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ToolError(kExitFile, WithReason("cannot read " + shownName_, errno));
    }
    const char* data = buffer.data();
    std::size_t left = static_cast<std::size_t>(got);
    FileWriteScope scope;
    // write may accept less than it was given: of 1048576 bytes it might take 1000000, and the
    // next round then writes the other 48576. `size_` grows by what was really written.
    while (left > 0) {
      ssize_t written = write(fd_, data, static_cast<unsigned>(left));
      if (written < 0) {
        if (errno == EINTR) continue;
        throw ToolError(kExitFile, WriteFailure("a temporary copy of " + shownName_, errno));
      }
      data += written;
      left -= static_cast<std::size_t>(written);
      size_ += static_cast<unsigned long long>(written);
    }
  }
  // Writing left the offset at the end of the copy; without this the first Read would report end
  // of file.
  if (lseek(fd_, 0, SEEK_SET) != 0) {
    throw ToolError(kExitFile, WithReason("cannot read the copy of " + shownName_, errno));
  }
  copied_ = true;
}

int InputFile::Read(void* buffer, unsigned count) {
  if (buffer == nullptr) return -1;
  if (count > INT_MAX) count = INT_MAX;
  // Nothing beyond the size at the start: what was added since is not read.
  const unsigned long long at = static_cast<unsigned long long>(position_);
  if (at >= size_) return 0;
  if (count > size_ - at) count = static_cast<unsigned>(size_ - at);
  ssize_t result;
  do {
    result = read(fd_, buffer, count);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    if (!failed_) {
      failed_ = true;
      failedErrno_ = errno != 0 ? errno : EIO;
      failedCall_ = "read";
    }
    return -1;
  }
  if (tap_ != nullptr && result > 0) {
    tap_->Bytes(static_cast<unsigned long long>(position_),
                static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(result));
  }
  position_ += static_cast<long>(result);
  bytesRead_ += static_cast<unsigned long long>(result);
  if (position_ > 0 && static_cast<unsigned long long>(position_) > furthest_) {
    furthest_ = static_cast<unsigned long long>(position_);
  }
  return static_cast<int>(result);
}

int InputFile::Seek(long offset, CVSeekFromWhere origin) {
  int whence = SEEK_SET;
  if (origin == kCVSeekFromCurrent) {
    whence = SEEK_CUR;
  } else if (origin == kCVSeekFromEnd) {
    whence = SEEK_END;
  } else if (origin != kCVSeekFromStart) {
    return 1;
  }
  errno = 0;
  off_t position = -1;
  if (whence == SEEK_END) {
    // The end is where it was at the start, however the file has grown since.
    const long long end = static_cast<long long>(size_) + offset;
    if (end >= 0 && end <= LONG_MAX) position = lseek(fd_, static_cast<off_t>(end), SEEK_SET);
  } else {
    position = lseek(fd_, offset, whence);
  }
  if (position < 0 || position > LONG_MAX) {
    if (!failed_) {
      failed_ = true;
      failedErrno_ = errno != 0 ? errno : EINVAL;
      failedCall_ = "seek in";
    }
    return 1;
  }
  position_ = static_cast<long>(position);
  return 0;
}

long InputFile::Tell() {
  return position_;
}

std::string InputFile::Head(unsigned count) const {
  std::string head(count, '\0');
  head.resize(ReadAt(0, head.data(), count));
  return head;
}

std::size_t InputFile::ReadAt(unsigned long long offset, void* buffer, std::size_t count) const {
  if (offset >= size_) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  std::size_t got = 0;
  char* into = static_cast<char*>(buffer);
  while (got < count) {
#ifdef _WIN32
    if (lseek(fd_, static_cast<long>(offset + got), SEEK_SET) < 0) break;
    int n = read(fd_, into + got, static_cast<unsigned>(count - got));
#else
    ssize_t n = pread(fd_, into + got, count - got, static_cast<off_t>(offset + got));
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
#ifdef _WIN32
  lseek(fd_, position_, SEEK_SET);
#endif
  return got;
}

void InputFile::CheckSound() const {
  if (failed_) {
    throw ToolError(kExitFile, WithReason(std::string("cannot ") + failedCall_ + " " + shownName_,
                                          failedErrno_));
  }
}

void InputFile::CheckUnchanged() const {
  // The copy is a scratch file of this process, so there is no named file to compare with.
  if (copied_) return;
  struct stat now;
  if (fstat(fd_, &now) != 0) {
    throw ToolError(kExitFile, WithReason("cannot check " + shownName_, errno));
  }
  if (now.st_size != opened_.st_size || !SameTimes(now, opened_)) {
    throw ToolError(kExitFile, shownName_ +
                                   " changed while it was imported (its size, modification time "
                                   "or status-change time is not what it was at the start); "
                                   "not imported");
  }
}

}  // namespace cvhost
