#include "tools/cvhost/pipe_pages.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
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

bool OnHugePage(const char* region) {
  std::FILE* file = std::fopen("/proc/self/smaps", "re");
  if (file == nullptr) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(region);
  char line[512];
  bool inside = false;
  bool huge = false;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::uintmax_t from = 0;
    std::uintmax_t to = 0;
    // A mapping's first line: "from-to perms offset device inode [name]".
    if (std::sscanf(line, "%" SCNxMAX "-%" SCNxMAX " ", &from, &to) == 2) {
      if (inside) break;
      inside = from <= at && at < to;
      continue;
    }
    unsigned long kib = 0;
    if (inside && std::sscanf(line, "AnonHugePages: %lu kB", &kib) == 1) {
      huge = kib * 1024 >= kRegionBytes;
      break;
    }
  }
  std::fclose(file);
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
