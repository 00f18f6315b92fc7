// The stand-in framework's input streams: a file, bytes in memory, and a memory stream that
// misbehaves as its script says.
#include "host/standin/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace cvstandin {
namespace {

// The position `offset` from `origin`, or -1 when it would be negative or overflow.
long Resolve(long offset, CVSeekFromWhere origin, long current, long end) {
  long base = 0;
  if (origin == kCVSeekFromCurrent) {
    base = current;
  } else if (origin == kCVSeekFromEnd) {
    base = end;
  } else if (origin != kCVSeekFromStart) {
    return -1;
  }
  // Only a positive offset can overflow, because a negative one is added to a base of zero or
  // more. From base 10, offset -4 gives 6 and offset -11 gives -1.
  if (offset > 0 && base > LONG_MAX - offset) return -1;
  const long position = base + offset;
  return position < 0 ? -1 : position;
}

}  // namespace

// FileStream

FileStream::FileStream() : fd_(-1), position_(0), bytesRead_(0) {}

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileStream::Open(const std::string& path) {
#ifdef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);  // no CR LF translation
#else
  // The descriptor is closed on exec, so programs started by the host do not inherit it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  // The new file is opened before the old one is closed, so a failed Open leaves the earlier file
  // and its position usable. The bytesRead_ total carries on across files.
  if (fd < 0) return false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  position_ = 0;
  return true;
}

int FileStream::Read(void* buffer, unsigned count) {
  if (fd_ < 0 || buffer == nullptr) return -1;
  // The result is an int, so a larger request is cut to what the return value can express.
  if (count > INT_MAX) count = INT_MAX;
  ssize_t n;
  // A signal may interrupt the read before any byte arrives; that is no error, and the call is
  // repeated.
  do {
    n = ::read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  // Advances by what was really read, which may be less than count and is 0 at the end of the
  // file.
  position_ += n;
  bytesRead_ += static_cast<unsigned long long>(n);
  return static_cast<int>(n);
}

int FileStream::Seek(long offset, CVSeekFromWhere origin) {
  if (fd_ < 0) return 1;
  int whence = SEEK_SET;
  if (origin == kCVSeekFromCurrent) {
    whence = SEEK_CUR;
  } else if (origin == kCVSeekFromEnd) {
    whence = SEEK_END;
  } else if (origin != kCVSeekFromStart) {
    return 1;
  }
  // A refused seek returns before position_ is assigned, so the tracked position still matches the
  // descriptor.
  const off_t position = ::lseek(fd_, offset, whence);
  if (position < 0) return 1;
  position_ = static_cast<long>(position);
  return 0;
}

// Answers from the tracked position without a system call, so Read and Seek must both keep it
// current.
long FileStream::Tell() {
  return fd_ >= 0 ? position_ : -1;
}

// MemoryStream

MemoryStream::MemoryStream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

MemoryStream::MemoryStream(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}

// With 10 bytes and position 8, a request for 5 returns 2 and the next one returns 0. The call
// counter also includes calls that fail.
int MemoryStream::Read(void* buffer, unsigned count) {
  ++readCalls_;
  if (buffer == nullptr) return -1;
  const long size = static_cast<long>(bytes_.size());
  if (position_ >= size) return 0;
  if (count > INT_MAX) count = INT_MAX;
  const long available = size - position_;
  const int n =
      static_cast<long>(count) < available ? static_cast<int>(count) : static_cast<int>(available);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

int MemoryStream::Seek(long offset, CVSeekFromWhere origin) {
  ++seekCalls_;
  // As a file allows, the position may lie beyond the end; reads there find the end.
  const long position = Resolve(offset, origin, position_, static_cast<long>(bytes_.size()));
  if (position < 0) return 1;
  position_ = position;
  return 0;
}

long MemoryStream::Tell() {
  return position_;
}

// ScriptedStream

ScriptedStream::ScriptedStream(std::vector<unsigned char> bytes, StreamScript script)
    : MemoryStream(std::move(bytes)), script_(script) {}

int ScriptedStream::Read(void* buffer, unsigned count) {
  ++readCalls_;
  // The counter goes up before this test, so failReadAt is compared with a number that includes
  // the present call. With failAllAfter one failure makes later reads, seeks and Tell fail too;
  // without it only the chosen call does. The position does not move.
  if ((failed_ && script_.failAllAfter) || readCalls_ == script_.failReadAt) {
    failed_ = true;
    return script_.failedReadResult;
  }
  if (buffer == nullptr) return -1;
  // A maxRead of 0 means no limit; otherwise larger requests come back short, as if the source
  // delivered in pieces.
  if (script_.maxRead != 0 && count > script_.maxRead) count = script_.maxRead;
  long end = static_cast<long>(bytes_.size());
  // A negative endAt leaves the real end in force. With 100 bytes, endAt 40 and position 30, a
  // read of 20 returns 10 and the next returns endResult.
  if (script_.endAt >= 0 && script_.endAt < end) end = script_.endAt;
  if (position_ >= end) return script_.endResult;
  if (count > INT_MAX) count = INT_MAX;
  const long available = end - position_;
  const int n =
      static_cast<long>(count) < available ? static_cast<int>(count) : static_cast<int>(available);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

int ScriptedStream::Seek(long offset, CVSeekFromWhere origin) {
  ++seekCalls_;
  // Reads and seeks have separate counters but share failed_, so a failed seek can also make later
  // reads fail.
  if ((failed_ && script_.failAllAfter) || seekCalls_ == script_.failSeekAt) {
    failed_ = true;
    return 1;
  }
  // Seeks from the end count from the full size of the bytes; endAt limits reads only.
  const long position = Resolve(offset, origin, position_, static_cast<long>(bytes_.size()));
  if (position < 0) return 1;
  position_ = position;
  return 0;
}

// A failing Tell does not set failed_, so failTell alone leaves reads and seeks working.
long ScriptedStream::Tell() {
  if (script_.failTell || (failed_ && script_.failAllAfter)) return -1;
  return position_;
}

}  // namespace cvstandin
