// read_copy: the floor that bench/compare.sh measures imports against. It does only the work an
// import must do with the text: read the input into one 512 KiB buffer, as the reader fills its
// slice buffer, and copy each slice once into a reused buffer, as the store's Write does.
// Nothing is examined, cleaned or written.
//
//   read_copy [FILE]     (standard input when FILE is missing or "-")
//
// Exit status 0, or 2 when the input cannot be opened or read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kSlice = 524288;

// The slice buffer, static like the reader's.
alignas(64) unsigned char slice[kSlice];

}  // namespace

int main(int argc, char** argv) {
  int fd = 0;
  const char* name = "standard input";
  if (argc > 2) {
    std::fprintf(stderr, "usage: read_copy [FILE]\n");
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
    name = argv[1];
    fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "read_copy: %s: %s\n", name, std::strerror(errno));
      return 2;
    }
  }
  // The store's copy goes into a buffer that is reused for every slice, as a store that keeps
  // each story's bytes in a block of its own would reuse freed blocks.
  std::vector<unsigned char> store(kSlice);
  unsigned long long total = 0;
  unsigned char seen = 0;
  for (;;) {
    std::size_t filled = 0;
    while (filled < kSlice) {
      const ssize_t got = read(fd, slice + filled, kSlice - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "read_copy: %s: %s\n", name, std::strerror(errno));
        return 2;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled == 0) break;
    std::memcpy(store.data(), slice, filled);
    // One byte of every copy is kept, so that the copy cannot be left out.
    seen ^= store[filled - 1];
    total += filled;
    if (filled < kSlice) break;
  }
  std::printf("bytes=%llu check=%u\n", total, static_cast<unsigned>(seen));
  return 0;
}
