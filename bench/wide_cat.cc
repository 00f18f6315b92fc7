// wide_cat: cat that widens a pipe on its standard output to 1 MiB, as cvhost does, so that
// bench/compare.sh compares cvhost's text output through a pipe with a copy that waits on the
// reader no less and no more. Reads and writes 128 KiB at a time, as cat does.
//
//   wide_cat [FILE...]     (standard input when no FILE is given or for "-")
//
// Exit status 0, 1 when an input cannot be opened or read, 2 when the output cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kBuffer = 131072;
constexpr int kPipeBytes = 1 << 20;
alignas(64) char buffer[kBuffer];

bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(1, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// 0, 1 (input) or 2 (output).
int Copy(int fd, const char* name) {
  for (;;) {
    const ssize_t got = read(fd, buffer, kBuffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "wide_cat: %s: %s\n", name, std::strerror(errno));
      return 1;
    }
    if (got == 0) return 0;
    if (!WriteAll(buffer, static_cast<std::size_t>(got))) {
      std::fprintf(stderr, "wide_cat: write error: %s\n", std::strerror(errno));
      return 2;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct stat out;
  if (fstat(1, &out) == 0 && S_ISFIFO(out.st_mode)) {
    // Only ever widened; a refusal (a limit for unprivileged users) leaves the pipe as it is.
    const int now = fcntl(1, F_GETPIPE_SZ);
    if (now >= 0 && now < kPipeBytes) (void)fcntl(1, F_SETPIPE_SZ, kPipeBytes);
  }
  if (argc == 1) return Copy(0, "standard input");
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-") == 0) {
      const int s = Copy(0, "standard input");
      if (s == 2) return 2;
      if (s != 0) status = s;
      continue;
    }
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "wide_cat: %s: %s\n", argv[i], std::strerror(errno));
      status = 1;
      continue;
    }
    const int s = Copy(fd, argv[i]);
    close(fd);
    if (s == 2) return 2;
    if (s != 0) status = s;
  }
  return status;
}
