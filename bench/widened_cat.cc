// widened_cat: cat for the benchmarks that put cvhost's text output through a pipe. It copies a
// file (or standard input) to standard output in blocks of 128 KiB as cat does, but first widens
// the pipe it writes to as cvhost does (to 1 MiB), so that the two are measured alike.
//
//   widened_cat [FILE]
//
// Exit status 0 on success, 1 on a usage error, 2 when a read or a write fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: widened_cat [FILE]\n");
    return 1;
  }
  const int in = argc == 2 ? open(argv[1], O_RDONLY) : 0;
  if (in < 0) {
    std::perror(argv[1]);
    return 2;
  }
#ifdef F_SETPIPE_SZ
  struct stat info;
  if (fstat(1, &info) == 0 && S_ISFIFO(info.st_mode)) (void)fcntl(1, F_SETPIPE_SZ, 1 << 20);
#endif
  std::vector<char> buffer(128 << 10);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror("widened_cat: read");
      return 2;
    }
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(1, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        std::perror("widened_cat: write");
        return 2;
      }
      done += put;
    }
  }
}
