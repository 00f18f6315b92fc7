#include "tools/cvhost/pipe_pages.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace cvhost::pipe_pages {

#ifdef __linux__

namespace {

// Whether transparent huge pages are given to a mapping that asks for them ("always" or
// "madvise" chosen), read once.
bool HugePagesOffered() {
  static const bool offered = [] {
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (file == nullptr) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read &&
           (std::strstr(line, "[always]") != nullptr || std::strstr(line, "[madvise]") != nullptr);
  }();
  return offered;
}

}  // namespace

bool Suits(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && HugePagesOffered();
}

char* Map() {
  // Twice the size, so that an aligned region lies inside; the rest is given back.
  const std::size_t span = 2 * kRegionBytes;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kRegionBytes - 1) & ~(std::uintptr_t{kRegionBytes} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + kRegionBytes) {
    munmap(reinterpret_cast<void*>(aligned + kRegionBytes), end - aligned - kRegionBytes);
  }
  char* region = reinterpret_cast<char*>(aligned);
  // A child process (an import of -j) would share the pages until one side writes them; it
  // gets none of them.
  if (madvise(region, kRegionBytes, MADV_HUGEPAGE) != 0 ||
      madvise(region, kRegionBytes, MADV_DONTFORK) != 0) {
    munmap(region, kRegionBytes);
    return nullptr;
  }
  return region;
}

void Unmap(char* region) {
  if (region != nullptr) munmap(region, kRegionBytes);
}

namespace {

// The hexadecimal number at `text`; `text` is left after it.
std::uintptr_t Hex(const char*& text) {
  std::uintptr_t value = 0;
  for (;; ++text) {
    const char c = *text;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return value;
    value = value * 16 + static_cast<std::uintptr_t>(digit);
  }
}

// Whether the line of /proc/self/smaps at `line` heads the mapping that holds `at`, or (false,
// with `heads` set) another mapping; `heads` is false for the other lines.
bool HeadsMappingOf(const char* line, std::uintptr_t at, bool& heads) {
  const char* text = line;
  const std::uintptr_t from = Hex(text);
  heads = text != line && *text == '-';
  if (!heads) return false;
  ++text;
  const char* end = text;
  const std::uintptr_t to = Hex(end);
  heads = end != text && *end == ' ';
  return heads && from <= at && at < to;
}

}  // namespace

bool OnHugePage(const char* region) {
  // Read with plain reads and taken apart by hand: the C library's formatted input would cost
  // this process more pages than the region saves.
  const int fd = open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(region);
  static constexpr char kField[] = "AnonHugePages:";
  char buffer[8192];
  std::size_t held = 0;
  bool inside = false;
  bool huge = false;
  bool done = false;
  while (!done) {
    const ssize_t got = read(fd, buffer + held, sizeof buffer - 1 - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<std::size_t>(got);
    buffer[held] = '\0';
    char* line = buffer;
    for (char* end; !done && (end = std::strchr(line, '\n')) != nullptr; line = end + 1) {
      *end = '\0';
      bool heads = false;
      const bool holds = HeadsMappingOf(line, at, heads);
      if (heads) {
        done = inside;  // the mapping after the region's: its field was not there
        inside = holds;
      } else if (inside && std::strncmp(line, kField, sizeof kField - 1) == 0) {
        huge = std::strtoul(line + sizeof kField - 1, nullptr, 10) * 1024 >= kRegionBytes;
        done = true;
      }
    }
    // An unfinished line waits for the rest; a line longer than the buffer is dropped.
    held = static_cast<std::size_t>(buffer + held - line);
    if (held == sizeof buffer - 1) held = 0;
    std::memmove(buffer, line, held);
  }
  close(fd);
  return huge;
}

std::size_t Give(int fd, const char* data, std::size_t size, int& error) {
  // vmsplice waits for room even where the pipe is non-blocking, which a write does not.
  const int status = fcntl(fd, F_GETFL);
  const unsigned flags = status >= 0 && (status & O_NONBLOCK) != 0 ? SPLICE_F_NONBLOCK : 0;
  std::size_t given = 0;
  while (given < size) {
    struct iovec piece = {const_cast<char*>(data + given), size - given};
    const ssize_t taken = vmsplice(fd, &piece, 1, flags);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) {
      error = taken < 0 ? errno : EIO;
      break;
    }
    given += static_cast<std::size_t>(taken);
  }
  return given;
}

#else

bool Suits(int) {
  return false;
}

char* Map() {
  return nullptr;
}

void Unmap(char*) {}

bool OnHugePage(const char*) {
  return false;
}

std::size_t Give(int, const char*, std::size_t, int& error) {
  error = 0;
  return 0;
}

#endif

}  // namespace cvhost::pipe_pages
